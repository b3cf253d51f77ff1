/*
 * Fills one row view from an entry: its row index, its text as RTF or else as plain text, the
 * visibility of its link, snippet and protected buttons, and its keyboard number. Without a cell
 * set it does nothing.
 */
#include "presentation/logic/CellPresenter.h"

#include "platform/AccessibilityTrust.h"
#include "presentation/logic/ClipboardCellView.h"
#include "store/Utils.h"

CellPresenter::CellPresenter(const AccessibilityTrust& trust) : m_trust(trust) {}

void CellPresenter::configure(const CClipboardItem& item, CClipboardItemKind shownKind, int row) {
    if (cell == nullptr) {
        return;
    }
    cell->setRowIndex(row);
    // Cleared first, so nothing of the row's earlier entry remains when this entry has no text at
    // all.
    cell->clearText();

    const std::optional<QString> rtf = item.rtfValue();
    const std::optional<QString> text = item.stringValue();
    const bool showedRichText = rtf && !rtf->isEmpty() && cell->setRtfText(rtf->toUtf8());
    if (!showedRichText) {
        // Also for RTF this reader cannot read: the entry's plain text says the same.
        cell->clearText();
        if (text) {
            cell->setPlainText(*text);
        }
    }

    const bool hasLink = text && Utils::detectLink(*text).has_value();
    // The link button shows in the url category, and in any other category for a text that
    // contains a link.
    cell->setLinkButtonVisible(shownKind == CClipboardItemKind::url || hasLink);
    cell->setSnippetButtonVisible(shownKind == CClipboardItemKind::recent);
    cell->setProtectedButtonVisible(shownKind != CClipboardItemKind::protected_);

    std::optional<int> index;
    if (row >= 0 && row < numberedRows && m_trust.isProcessTrusted() &&
        m_settings.getBool(UserPreferences::enableKeyboardNavigation)) {
        // The first nine rows show 1 to 9 and the tenth shows 0: row 0 shows 1, row 8 shows 9, row
        // 9 shows 0.
        index = row < numberedRows - 1 ? row + 1 : 0;
    }
    cell->setIndex(index);
    cell->updateIndexLabel();
    cell->updateTrackingAreas();
}
