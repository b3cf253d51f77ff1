#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The parts of a history row that the row presenter fills.
class ClipboardCellView {
public:
    virtual ~ClipboardCellView() = default;

    // The row of the entry, passed back with every click of the row.
    virtual void setRowIndex(int row) = 0;
    // The number shown for choosing the row with a digit key; none shows no number.
    virtual void setIndex(std::optional<int> index) = 0;

    virtual void clearText() = 0;
    // Shows the entry's RTF as rich text; false (showing nothing) when it cannot be read.
    virtual bool setRtfText(const QByteArray& rtf) = 0;
    virtual void setPlainText(const QString& text) = 0;

    virtual void setLinkButtonVisible(bool visible) = 0;
    virtual void setSnippetButtonVisible(bool visible) = 0;
    virtual void setProtectedButtonVisible(bool visible) = 0;

    // Shows the decimal text of the index, or nothing.
    virtual void updateIndexLabel() = 0;
    // Re-reads the pointer's position for the hover look.
    virtual void updateTrackingAreas() = 0;
};
