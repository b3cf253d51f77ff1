/*
 * Keeps a process-wide registry from names to transformers and implements the keyed-archive
 * transformer. The registry is built on first use, with the archive and dictionary transformers
 * under their published names. setNamed can replace or remove any entry, including those two, and
 * it stores only the pointer, so the caller must keep the object alive.
 */
#include "shortcuts/binding/ShortcutValueTransformer.h"

#include "shortcuts/binding/ShortcutDictionaryTransformer.h"

#include <QHash>

namespace {
QHash<QString, const ShortcutValueTransformer*>& registry() {
    static ShortcutKeyedArchiveTransformer archive;
    static ShortcutDictionaryTransformer dictionary;
    static QHash<QString, const ShortcutValueTransformer*> transformers{
        {QString::fromLatin1(ShortcutValueTransformer::KeyedArchiveName), &archive},
        {QString::fromLatin1(ShortcutValueTransformer::DictionaryName), &dictionary},
    };
    return transformers;
}
} // namespace

const ShortcutValueTransformer* ShortcutValueTransformer::named(const QString& name) {
    return registry().value(name, nullptr);
}

void ShortcutValueTransformer::setNamed(const QString& name, const ShortcutValueTransformer* transformer) {
    if (transformer == nullptr) {
        registry().remove(name);
    } else {
        registry().insert(name, transformer);
    }
}

std::optional<Shortcut> ShortcutKeyedArchiveTransformer::transformedValue(const QVariant& stored) const {
    // Any value that is not a byte array reads as no shortcut, including the invalid QVariant
    // returned for a missing key.
    if (stored.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    return Shortcut::fromArchivedData(stored.toByteArray());
}

QVariant
ShortcutKeyedArchiveTransformer::reverseTransformedValue(const std::optional<Shortcut>& shortcut) const {
    if (!shortcut) {
        // No shortcut is stored as an invalid QVariant.
        return QVariant();
    }
    return shortcut->archivedData();
}
