#pragma once

#include <QString>

#include <optional>

// The system clipboard as the rest of zeraz sees it: plain text ("public.utf8-plain-text",
// text/plain UTF-8 on X11) and rich text ("public.rtf", text/rtf). Writing puts plain
// text only.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    // The plain text on the clipboard, or none when it holds no text at all.
    virtual std::optional<QString> plainText() = 0;
    // The RTF on the clipboard as text, or none.
    virtual std::optional<QString> rtfText() = 0;
    // True when a password manager flagged the contents as secret
    // (x-kde-passwordManagerHint = secret); such contents never enter the history.
    virtual bool isConcealed() = 0;

    virtual void clearContents() = 0;
    // `concealed` marks the text for other clipboard tools as a secret not to record.
    virtual void setPlainText(const QString& text, bool concealed = false) = 0;

    // The clipboard the application uses (set once at start-up; tests set an in-memory one).
    static Pasteboard* general();
    static void setGeneral(Pasteboard* pasteboard);
};
