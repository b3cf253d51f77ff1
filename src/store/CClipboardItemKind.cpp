/*
 * Converts a stored raw integer into a CClipboardItemKind and gives each case its name.
 */
#include "store/CClipboardItemKind.h"

std::optional<CClipboardItemKind> clipboardItemKindFromRaw(qint64 raw) {
    // The range check comes before the cast, because casting an arbitrary integer yields an enum
    // value that matches no case.
    if (raw < 0 || raw > 4) {
        return std::nullopt;
    }
    return static_cast<CClipboardItemKind>(raw);
}

QString clipboardItemKindName(CClipboardItemKind kind) {
    switch (kind) {
    case CClipboardItemKind::recent:
        return QStringLiteral("recent");
    case CClipboardItemKind::url:
        return QStringLiteral("url");
    case CClipboardItemKind::snippet:
        return QStringLiteral("snippet");
    case CClipboardItemKind::mobile:
        return QStringLiteral("mobile");
    case CClipboardItemKind::protected_:
        return QStringLiteral("protected");
    }
    // This is reached only for a value outside the listed cases, and it returns a null QString.
    return QString();
}
