#pragma once

#include "platform/Pasteboard.h"

#include <QObject>

class QClipboard;

// The X11 CLIPBOARD selection through QClipboard.
//
// Reading the clipboard means asking its owner for the data across the X connection,
// and copy detection polls it every second. So the contents are fetched once after each
// change of selection owner (QClipboard::dataChanged) and served from a cache until the
// next change: an idle poll costs nothing on the wire.
class X11Pasteboard final : public QObject, public Pasteboard {
    Q_OBJECT
public:
    explicit X11Pasteboard(QObject* parent = nullptr);

    std::optional<QString> plainText() override;
    std::optional<QString> rtfText() override;
    bool isConcealed() override;
    void clearContents() override;
    void setPlainText(const QString& text, bool concealed = false) override;

    // How often the contents were actually fetched from the clipboard (for measurements).
    quint64 fetchCount() const { return m_fetchCount; }

private:
    void invalidate();
    void fetchIfNeeded();

    QClipboard* m_clipboard;
    bool m_valid = false;
    std::optional<QString> m_text;
    std::optional<QString> m_rtf;
    bool m_concealed = false;
    quint64 m_fetchCount = 0;
};
