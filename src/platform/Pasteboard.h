#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// A system selection as the rest of zeraz sees it (the clipboard, or the mouse selection):
// plain text ("public.utf8-plain-text", text/plain UTF-8 on X11) and rich text
// ("public.rtf", text/rtf). Writing puts plain text only.
//
// Reading never waits for the program that owns the contents: an implementation reads
// the contents of each new owner in the background and the accessors answer with what
// the last completed read found. contentsChanged says when a read has finished.
class Pasteboard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The plain text, or none when the contents hold no text at all.
    virtual std::optional<QString> plainText() = 0;
    // The RTF as text, or none.
    virtual std::optional<QString> rtfText() = 0;
    // True when a password manager flagged the contents as secret
    // (x-kde-passwordManagerHint = secret); such contents never enter the history.
    virtual bool isConcealed() = 0;
    // Names of the application that owns the contents (on X11 the two WM_CLASS names of
    // its window, instance and class), empty when unknown.
    virtual QStringList ownerApplication() = 0;
    // True while the contents of a new owner are being read; the accessors still answer
    // with the contents read before.
    virtual bool isReading() const = 0;

    virtual void clearContents() = 0;
    // `concealed` marks the text for other clipboard tools as a secret not to record.
    // The accessors show what was written at once; contentsChanged is not emitted for it.
    virtual void setPlainText(const QString& text, bool concealed = false) = 0;

Q_SIGNALS:
    // The contents of another program were read (or the selection became empty).
    void contentsChanged();
};
