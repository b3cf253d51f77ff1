/*
 * Maps each accessibility level to its attribute name and back, by a linear scan of one
 * seven-entry table, so both directions always agree; names are matched case-sensitively.
 */
#include "protection/KeychainItemAccessibility.h"

#include <array>
#include <utility>

namespace {
using Entry = std::pair<KeychainItemAccessibility, const char*>;
// Each level and each name appears once, so the order only affects how long a scan takes.
constexpr std::array<Entry, 7> Names{{
    {KeychainItemAccessibility::afterFirstUnlock, "afterFirstUnlock"},
    {KeychainItemAccessibility::afterFirstUnlockThisDeviceOnly, "afterFirstUnlockThisDeviceOnly"},
    {KeychainItemAccessibility::always, "always"},
    {KeychainItemAccessibility::whenPasscodeSetThisDeviceOnly, "whenPasscodeSetThisDeviceOnly"},
    {KeychainItemAccessibility::alwaysThisDeviceOnly, "alwaysThisDeviceOnly"},
    {KeychainItemAccessibility::whenUnlocked, "whenUnlocked"},
    {KeychainItemAccessibility::whenUnlockedThisDeviceOnly, "whenUnlockedThisDeviceOnly"},
}};
} // namespace

// A value that is not in the table yields an empty string.
QString keychainItemAccessibilityName(KeychainItemAccessibility accessibility) {
    for (const Entry& entry : Names) {
        if (entry.first == accessibility) {
            return QString::fromLatin1(entry.second);
        }
    }
    return {};
}

// Exact match only: "WhenUnlocked", "whenUnlocked " and an empty name all yield none.
std::optional<KeychainItemAccessibility> keychainItemAccessibilityFromName(const QString& name) {
    for (const Entry& entry : Names) {
        if (name == QLatin1String(entry.second)) {
            return entry.first;
        }
    }
    return std::nullopt;
}
