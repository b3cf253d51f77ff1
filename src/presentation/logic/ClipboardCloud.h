#pragma once

#include "store/CClipboardItem.h"

#include <functional>

// The cloud calls the history list makes: upload one entry, delete one entry's record. The
// application hands the list one over its cloud client. Each completion runs exactly once, on
// the main thread's event loop or on any other thread.
class ClipboardCloud {
public:
    virtual ~ClipboardCloud() = default;

    // Saves the entry's record; the completion runs whatever the outcome.
    virtual void save(const CClipboardItemPtr& item, std::function<void()> completion) = 0;
    // Deletes the entry's record; the completion tells whether the cloud confirmed it.
    virtual void remove(const CClipboardItemPtr& item, std::function<void(bool success)> completion) = 0;
};
