/*
 * Wraps a UserDefaults in typed getters and setters for one key enumeration. Each getter builds
 * the full key from the fixed prefix, the key's raw value and an optional suffix. It then looks up
 * the key's table row and leaves conversion and defaults to PreferenceReader. Setters go through
 * the same prefix and PreferenceReader::write.
 */
#pragma once

#include "platform/UserDefaults.h"
#include "preferences/PreferenceKeys.h"
#include "preferences/PreferenceReader.h"
#include "preferences/VLPreferencesProtocol.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

// Typed access to the user defaults under keys "VLPreferences-" + raw value + suffix.
// Reads return the stored value or the key's default; writes go through at once.
template <typename Key> class VLPreferences final : public VLPreferencesProtocol {
public:
    // Holds only a pointer, so the defaults object must outlive the store.
    explicit VLPreferences(UserDefaults& userDefaults = UserDefaults::standard())
        : m_userDefaults(&userDefaults) {}

    QString prefix() const override { return QStringLiteral("VLPreferences-"); }

    bool getBool(Key key, const QString& suffix = QString()) const {
        return PreferenceReader::readBool(*m_userDefaults, fullKey(key, suffix), info(key));
    }
    // With UserSettings, getInt(UserPreferences::historyLength) reads
    // "VLPreferences-historyLength" and gives 50 when nothing is stored there.
    int getInt(Key key, const QString& suffix = QString()) const {
        return PreferenceReader::readInt(*m_userDefaults, fullKey(key, suffix), info(key));
    }
    QDateTime getDate(Key key, const QString& suffix = QString()) const {
        return PreferenceReader::readDate(*m_userDefaults, fullKey(key, suffix), info(key));
    }
    double getNumber(Key key, const QString& suffix = QString()) const {
        return PreferenceReader::readNumber(*m_userDefaults, fullKey(key, suffix), info(key));
    }
    QStringList getStringList(Key key, const QString& suffix = QString()) const {
        return PreferenceReader::readStringList(*m_userDefaults, fullKey(key, suffix), info(key));
    }

    // `key` is the raw value, with any suffix already appended; an invalid value removes it.
    void setValue(const QVariant& value, const QString& key) override {
        // The prefix is added here, so a caller going through VLPreferencesProtocol passes the key
        // without it.
        PreferenceReader::write(*m_userDefaults, prefix() + key, value);
    }
    void setValue(const QVariant& value, Key key, const QString& suffix = QString()) {
        // Builds the same name as fullKey, minus the prefix, and lets the string overload add the
        // prefix.
        setValue(value, rawValue(key) + suffix);
    }

    UserDefaults& userDefaults() const { return *m_userDefaults; }

private:
    static const PreferenceKeyInfo& info(Key key) { return PreferenceKeyTraits<Key>::info(key); }
    QString fullKey(Key key, const QString& suffix) const { return prefix() + rawValue(key) + suffix; }

    UserDefaults* m_userDefaults;
};

using UserSettings = VLPreferences<UserPreferences>;
using AppStatusStore = VLPreferences<AppStatus>;
