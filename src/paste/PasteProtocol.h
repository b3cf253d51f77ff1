#pragma once

#include <functional>

// A paste trigger: calls `onPaste` each time the user asks for the history.
class PasteProtocol {
public:
    virtual ~PasteProtocol() = default;

    virtual const std::function<void()>& onPaste() const = 0;
    virtual void setOnPaste(std::function<void()> onPaste) = 0;
};
