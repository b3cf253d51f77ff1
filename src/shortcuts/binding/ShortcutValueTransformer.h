#pragma once

#include "shortcuts/Shortcut.h"

#include <QString>
#include <QVariant>

#include <optional>

// Converts between a shortcut and the form it is stored in (user defaults). The forward
// direction reads a stored value into a shortcut, the reverse one makes the stored form.
class ShortcutValueTransformer {
public:
    // The transformer that stores a shortcut as its keyed archive (bytes).
    static constexpr const char* KeyedArchiveName = "ShortcutKeyedArchiveTransformer";
    static constexpr const char* DictionaryName = "ShortcutDictionaryTransformer";

    virtual ~ShortcutValueTransformer() = default;

    virtual std::optional<Shortcut> transformedValue(const QVariant& stored) const = 0;
    virtual QVariant reverseTransformedValue(const std::optional<Shortcut>& shortcut) const = 0;
    virtual bool allowsReverseTransformation() const { return true; }

    // Transformers registered by name; the two above are always there. Null for others.
    static const ShortcutValueTransformer* named(const QString& name);
    // Registers a transformer the caller keeps alive (null removes the name).
    static void setNamed(const QString& name, const ShortcutValueTransformer* transformer);
};

// Stored form: the shortcut's keyed archive; anything that is not one reads as none.
class ShortcutKeyedArchiveTransformer final : public ShortcutValueTransformer {
public:
    std::optional<Shortcut> transformedValue(const QVariant& stored) const override;
    QVariant reverseTransformedValue(const std::optional<Shortcut>& shortcut) const override;
};
