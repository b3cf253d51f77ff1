#include "platform/x11/X11Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {
// Types under which a password manager marks its contents as not to be recorded.
const char* const kPasswordManagerHints[] = {"x-kde-passwordManagerHint", "text/x-kde-passwordManagerHint"};
const char* const kRtfTypes[] = {"text/rtf", "application/rtf", "text/richtext"};
const QByteArray kSecret = QByteArrayLiteral("secret");
} // namespace

X11Pasteboard::X11Pasteboard(QObject* parent) : QObject(parent), m_clipboard(QGuiApplication::clipboard()) {
    // Emitted for every change of selection owner (XFixes), including our own writes and
    // an owner that exits (the clipboard is then empty).
    connect(m_clipboard, &QClipboard::dataChanged, this, &X11Pasteboard::invalidate);
}

void X11Pasteboard::invalidate() {
    m_valid = false;
    m_text.reset();
    m_rtf.reset();
    m_concealed = false;
}

void X11Pasteboard::fetchIfNeeded() {
    if (m_valid) {
        return;
    }
    // Mark the cache valid before asking: an owner that never answers costs one bounded
    // wait (Qt's clipboard timeout) per change of owner, not one per poll.
    m_valid = true;
    ++m_fetchCount;
    const QMimeData* data = m_clipboard->mimeData(QClipboard::Clipboard);
    if (data == nullptr) {
        return;
    }
    // One TARGETS request; an empty answer (no owner, or an owner that timed out) ends it.
    const QStringList formats = data->formats();
    if (formats.isEmpty()) {
        return;
    }
    for (const char* hint : kPasswordManagerHints) {
        if (formats.contains(QLatin1String(hint)) && data->data(QLatin1String(hint)).trimmed() == kSecret) {
            m_concealed = true;
        }
    }
    if (data->hasText()) {
        m_text = data->text();
    }
    for (const char* type : kRtfTypes) {
        if (formats.contains(QLatin1String(type))) {
            const QByteArray rtf = data->data(QLatin1String(type));
            if (!rtf.isEmpty()) {
                m_rtf = QString::fromUtf8(rtf);
                break;
            }
        }
    }
}

std::optional<QString> X11Pasteboard::plainText() {
    fetchIfNeeded();
    return m_text;
}

std::optional<QString> X11Pasteboard::rtfText() {
    fetchIfNeeded();
    return m_rtf;
}

bool X11Pasteboard::isConcealed() {
    fetchIfNeeded();
    return m_concealed;
}

void X11Pasteboard::clearContents() {
    m_clipboard->clear(QClipboard::Clipboard);
    invalidate();
}

void X11Pasteboard::setPlainText(const QString& text, bool concealed) {
    auto* data = new QMimeData;
    data->setText(text);
    if (concealed) {
        data->setData(QLatin1String(kPasswordManagerHints[0]), kSecret);
    }
    m_clipboard->setMimeData(data, QClipboard::Clipboard);
    invalidate();
}
