#pragma once

#include <QString>

#include <optional>

// Category of an entry; the raw value is what the store keeps in `kind`.
enum class CClipboardItemKind { recent = 0, url = 1, snippet = 2, mobile = 3, protected_ = 4 };

inline qint64 clipboardItemKindRaw(CClipboardItemKind kind) {
    return static_cast<qint64>(kind);
}
// The case for 0 to 4, none for anything else.
std::optional<CClipboardItemKind> clipboardItemKindFromRaw(qint64 raw);
// "recent", "url", "snippet", "mobile", "protected".
QString clipboardItemKindName(CClipboardItemKind kind);
