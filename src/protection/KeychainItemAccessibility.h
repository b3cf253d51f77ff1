#pragma once

#include <QString>

#include <optional>

// When a stored secret may be read, in the platform's terms. The Secret Service unlocks a
// whole collection at login, so on Linux the level is kept as an attribute of the item
// (its name below) and is part of how the item is addressed.
enum class KeychainItemAccessibility {
    afterFirstUnlock,
    afterFirstUnlockThisDeviceOnly,
    always,
    whenPasscodeSetThisDeviceOnly,
    alwaysThisDeviceOnly,
    whenUnlocked,
    whenUnlockedThisDeviceOnly,
};

// The attribute value of a level, e.g. "whenUnlocked".
QString keychainItemAccessibilityName(KeychainItemAccessibility accessibility);
std::optional<KeychainItemAccessibility> keychainItemAccessibilityFromName(const QString& name);
