#pragma once

#include "preferences/VLPreferences.h"
#include "store/CClipboardItem.h"
#include "store/CClipboardItemKind.h"

class AccessibilityTrust;
class ClipboardCellView;

// Fills one history row from one entry: its text (rich when it has readable RTF), the number
// that chooses it from the keyboard, and which of the row's buttons show. Serves one filling.
class CellPresenter final {
public:
    // Rows are numbered only while the process is trusted to watch keys (digits choose them).
    explicit CellPresenter(const AccessibilityTrust& trust);

    ClipboardCellView* cell = nullptr;

    // `shownKind` is the category the list shows (it stays that category during a search),
    // not the entry's own kind.
    void configure(const CClipboardItem& item, CClipboardItemKind shownKind, int row);

    // Rows 0 to 9 can be chosen with the keys 1 to 9 and 0.
    static constexpr int numberedRows = 10;

private:
    const AccessibilityTrust& m_trust;
    UserSettings m_settings;
};
