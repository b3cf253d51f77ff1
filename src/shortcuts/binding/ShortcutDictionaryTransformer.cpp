/*
 * Reads and writes a shortcut stored as a map with keyCode and modifierFlags entries.
 * transformedValue accepts only a QVariantMap, passes both entries through integerValue and builds
 * a Shortcut from them. reverseTransformedValue writes both as unsigned 64-bit values, or an empty
 * map when there is no shortcut.
 */
#include "shortcuts/binding/ShortcutDictionaryTransformer.h"

#include <QVariantMap>

namespace {
const QString keyCodeKey = QStringLiteral("keyCode");
const QString modifierFlagsKey = QStringLiteral("modifierFlags");

// Numbers, and texts that spell a whole number, answer an integer value.
std::optional<qint64> integerValue(const QVariant& value) {
    // The cast truncates floating values toward zero, so 3.9 gives 3, and Bool gives 0 or 1. Text
    // is trimmed first, so " 42 " gives 42 and "12a" gives nothing. A missing map entry is an
    // invalid QVariant and falls to the default.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return static_cast<qint64>(value.toDouble());
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(number) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}
} // namespace

std::optional<Shortcut> ShortcutDictionaryTransformer::transformedValue(const QVariant& stored) const {
    if (stored.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    const QVariantMap dictionary = stored.toMap();
    const auto keyCode = integerValue(dictionary.value(keyCodeKey));
    const auto modifierFlags = integerValue(dictionary.value(modifierFlagsKey));
    // Both entries must be present and numeric. For example, {keyCode: 12, modifierFlags: "0"}
    // yields a shortcut, and a keyCode of -5 becomes Shortcut::NotFound.
    if (!keyCode || !modifierFlags) {
        return std::nullopt;
    }
    // A negative key code is no key rather than an enormous one.
    const quint64 code = *keyCode < 0 ? Shortcut::NotFound : static_cast<quint64>(*keyCode);
    return Shortcut::shortcutWithKeyCode(code, static_cast<quint64>(*modifierFlags));
}

QVariant
ShortcutDictionaryTransformer::reverseTransformedValue(const std::optional<Shortcut>& shortcut) const {
    QVariantMap dictionary;
    if (shortcut) {
        dictionary.insert(keyCodeKey, QVariant::fromValue<qulonglong>(shortcut->keyCode()));
        dictionary.insert(modifierFlagsKey, QVariant::fromValue<qulonglong>(shortcut->modifierFlags()));
    }
    return dictionary;
}
