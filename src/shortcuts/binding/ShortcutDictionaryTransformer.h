#pragma once

#include "shortcuts/binding/ShortcutValueTransformer.h"

// Stored form: a dictionary with "keyCode" and "modifierFlags". No shortcut is stored as an
// empty dictionary; a dictionary without both integers reads as no shortcut.
class ShortcutDictionaryTransformer final : public ShortcutValueTransformer {
public:
    std::optional<Shortcut> transformedValue(const QVariant& stored) const override;
    QVariant reverseTransformedValue(const std::optional<Shortcut>& shortcut) const override;
};
