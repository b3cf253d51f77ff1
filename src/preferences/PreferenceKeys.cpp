/*
 * Maps each preference enumeration to a table of stored name, type and default, indexed by the
 * enumerator's numeric value. info turns a key into its row, and fromRawValue turns a stored name
 * back into a key by scanning the same table. A row's position must therefore equal its
 * enumerator's value for both directions to agree.
 */
#include "preferences/PreferenceKeys.h"

#include <QStringList>

#include <array>

namespace {

// Built once on the first call and shared afterwards; its thirteen rows follow the UserPreferences
// enumerators in declaration order.
const std::array<PreferenceKeyInfo, 13>& userPreferenceTable() {
    static const std::array<PreferenceKeyInfo, 13> table = {{
        {"launchAtStartup", PreferenceType::Boolean, false},
        {"animate", PreferenceType::Boolean, false},
        {"historyDuration", PreferenceType::Integer, 7},
        {"historyLength", PreferenceType::Integer, 50},
        {"cacheDuration", PreferenceType::Integer, 1},
        {"copyMethod", PreferenceType::Integer, 0},
        {"enableKeyboardNavigation", PreferenceType::Boolean, true},
        {"paste", PreferenceType::Boolean, true},
        {"pasteModifierKey", PreferenceType::Integer, 524288},
        {"pasteKey", PreferenceType::Integer, 9},
        {"icloud", PreferenceType::Boolean, true},
        {"recordMouseSelection", PreferenceType::Boolean, false},
        {"ignoredApplications", PreferenceType::StringList, QStringList()},
    }};
    return table;
}

// Seven rows in AppStatus order. A stored name may differ from the enumerator's name:
// isFirstLaunch is stored as "isFirstLaunch-1.0".
const std::array<PreferenceKeyInfo, 7>& appStatusTable() {
    static const std::array<PreferenceKeyInfo, 7> table = {{
        {"lastSelectedCategory", PreferenceType::Integer, 0},
        {"lastCleanup", PreferenceType::Date, QVariant()},
        {"lastSyncDate", PreferenceType::Date, QVariant()},
        {"isFirstLaunch-1.0", PreferenceType::Boolean, true},
        {"isAppRated-1.0", PreferenceType::Boolean, false},
        {"mouseX", PreferenceType::Number, 0},
        {"recordingPaused", PreferenceType::Boolean, false},
    }};
    return table;
}

// Returns the key of the first row whose raw value equals raw exactly, case included, or nullopt
// when no row does.
template <typename Key, typename Table> std::optional<Key> lookup(const Table& table, const QString& raw) {
    for (size_t i = 0; i < table.size(); ++i) {
        if (raw == QLatin1String(table[i].rawValue)) {
            return static_cast<Key>(i);
        }
    }
    return std::nullopt;
}

} // namespace

const PreferenceKeyInfo& PreferenceKeyTraits<UserPreferences>::info(UserPreferences key) {
    // at throws std::out_of_range for a value past the table's end rather than reading beyond it.
    return userPreferenceTable().at(static_cast<size_t>(key));
}

std::optional<UserPreferences> PreferenceKeyTraits<UserPreferences>::fromRawValue(const QString& raw) {
    return lookup<UserPreferences>(userPreferenceTable(), raw);
}

const PreferenceKeyInfo& PreferenceKeyTraits<AppStatus>::info(AppStatus key) {
    return appStatusTable().at(static_cast<size_t>(key));
}

std::optional<AppStatus> PreferenceKeyTraits<AppStatus>::fromRawValue(const QString& raw) {
    return lookup<AppStatus>(appStatusTable(), raw);
}
