#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// What the user sets in the settings screen.
enum class UserPreferences {
    launchAtStartup,
    animate,
    historyDuration,
    historyLength,
    cacheDuration,
    copyMethod,
    enableKeyboardNavigation,
    paste,
    pasteModifierKey,
    pasteKey,
    icloud,
    // Also take in the mouse selection (PRIMARY on X11), once it has settled.
    recordMouseSelection,
    // Applications whose copies are not taken in, by their window class (e.g. "keepassxc").
    ignoredApplications,
};

// What the application remembers for itself.
enum class AppStatus {
    lastSelectedCategory,
    lastCleanup,
    lastSyncDate,
    isFirstLaunch,
    isAppRated,
    mouseX,
    // Recording of copies stopped from the command line; stays so across restarts.
    recordingPaused,
};

enum class PreferenceType { Boolean, Integer, Date, Number, StringList };

// One row of a key table: raw value (the text the key is stored under), stored type and
// default. A Date key has no fixed default: it reads as "now".
struct PreferenceKeyInfo {
    const char* rawValue;
    PreferenceType type;
    QVariant defaultValue;
};

template <typename Key> struct PreferenceKeyTraits;

template <> struct PreferenceKeyTraits<UserPreferences> {
    static const PreferenceKeyInfo& info(UserPreferences key);
    static std::optional<UserPreferences> fromRawValue(const QString& raw);
};

template <> struct PreferenceKeyTraits<AppStatus> {
    static const PreferenceKeyInfo& info(AppStatus key);
    static std::optional<AppStatus> fromRawValue(const QString& raw);
};

template <typename Key> QString rawValue(Key key) {
    return QString::fromLatin1(PreferenceKeyTraits<Key>::info(key).rawValue);
}
