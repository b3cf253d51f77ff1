#pragma once

#include <QString>

#include <optional>

// What zeraz takes from a clipboard: its plain text, its RTF, and whether a password
// manager marked it as a secret not to record (then neither text is read at all).
struct ClipboardContents {
    std::optional<QString> text;
    std::optional<QString> rtf;
    bool concealed = false;
};
