/*
 * Checks the two preference stores through their public reads and writes. It covers the defaults
 * of a fresh store, writes that reach the INI file at once under VLPreferences- keys, integer
 * truncation, trimmed string lists, per-version keys, UTC dates, fallback for values of the wrong
 * type, and the two-way conversion between key enums and raw names. Tests that write the INI file
 * by hand then call UserDefaults::resetStandardForTesting, so the next stores built read that
 * text.
 */
#include "preferences/VLPreferences.h"

#include "TestSupport.h"
#include "platform/Clock.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

// Members are built in declaration order, so env exists before settings and status are constructed
// and outlives them on teardown.
struct PreferencesTest : ::testing::Test {
    TestEnvironment env;
    UserSettings settings;
    AppStatusStore status;
};

// Nothing has been written, so every read takes its built-in default. Versioned flags also need
// the version string. lastCleanup defaults to the current time, so it is compared to now within
// one second instead of for equality.
TEST_F(PreferencesTest, FreshStoreReadsTheDefaults) {
    EXPECT_EQ(settings.getInt(UserPreferences::historyLength), 50);
    EXPECT_EQ(settings.getInt(UserPreferences::historyDuration), 7);
    EXPECT_EQ(settings.getInt(UserPreferences::cacheDuration), 1);
    EXPECT_EQ(settings.getInt(UserPreferences::copyMethod), 0);
    EXPECT_EQ(settings.getInt(UserPreferences::pasteModifierKey), 524288);
    EXPECT_EQ(settings.getInt(UserPreferences::pasteKey), 9);
    EXPECT_TRUE(settings.getBool(UserPreferences::icloud));
    EXPECT_TRUE(settings.getBool(UserPreferences::paste));
    EXPECT_TRUE(settings.getBool(UserPreferences::enableKeyboardNavigation));
    EXPECT_FALSE(settings.getBool(UserPreferences::launchAtStartup));
    EXPECT_FALSE(settings.getBool(UserPreferences::recordMouseSelection));
    EXPECT_TRUE(settings.getStringList(UserPreferences::ignoredApplications).isEmpty());
    EXPECT_TRUE(status.getBool(AppStatus::isFirstLaunch, QStringLiteral("1.0")));
    EXPECT_FALSE(status.getBool(AppStatus::isAppRated, QStringLiteral("1.0")));
    EXPECT_EQ(status.getInt(AppStatus::lastSelectedCategory), 0);
    EXPECT_LE(qAbs(status.getDate(AppStatus::lastCleanup).secsTo(QDateTime::currentDateTimeUtc())), 1);
}

// A second QSettings opened on the same path sees both values straight after setValue, so writes
// are not held back. The versioned key is the raw name isFirstLaunch-1.0 followed by the version
// argument 1.0, which gives VLPreferences-isFirstLaunch-1.01.0.
TEST_F(PreferencesTest, WritesGoThroughToTheFileUnderPrefixedKeys) {
    settings.setValue(3, UserPreferences::historyDuration);
    status.setValue(false, AppStatus::isFirstLaunch, QStringLiteral("1.0"));
    QSettings file(UserDefaults::standard().filePath(), QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("VLPreferences-historyDuration")).toInt(), 3);
    EXPECT_EQ(file.value(QStringLiteral("VLPreferences-isFirstLaunch-1.01.0")).toBool(), false);
}

// A key can also be given as its raw string. Writing an empty QVariant removes the stored value,
// so the next read falls back to the default: 4, then 1 again.
TEST_F(PreferencesTest, RemovingAKeyRestoresItsDefault) {
    settings.setValue(4, QStringLiteral("cacheDuration"));
    EXPECT_EQ(settings.getInt(UserPreferences::cacheDuration), 4);
    settings.setValue(QVariant(), QStringLiteral("cacheDuration"));
    EXPECT_EQ(settings.getInt(UserPreferences::cacheDuration), 1);
    // Removing a key that was never stored is expected to do nothing; the test only needs it not
    // to fail.
    settings.setValue(QVariant(), QStringLiteral("neverWritten"));
}

// getInt goes through a float and truncates toward zero, saturating at the int limits. 7.9 gives
// 7, -0.5 gives 0 and -7.9 gives -7. 16777217 needs 25 bits and becomes 16777216 in a float. 1e12
// and -1e12 clamp to INT_MAX and INT_MIN.
TEST_F(PreferencesTest, GetIntTruncatesThroughAFloat) {
    const struct {
        double stored;
        int expected;
    } cases[] = {{7.9, 7},           {-0.5, 0},           {-7.9, -7}, {16777217.0, 16777216},
                 {1e12, 2147483647}, {-1e12, -2147483648}};
    for (const auto& c : cases) {
        settings.setValue(c.stored, UserPreferences::historyDuration);
        // Streaming c.stored into the assertion names the failing case in the message.
        EXPECT_EQ(settings.getInt(UserPreferences::historyDuration), c.expected) << c.stored;
    }
}

// The list is read back through a new UserSettings, so the result comes from the stored data and
// not from the writer. " Gnome-Terminal " loses its spaces and the empty name is dropped.
TEST_F(PreferencesTest, IgnoredApplicationsAreAListOfTrimmedNames) {
    settings.setValue(QStringList{QStringLiteral("keepassxc"), QStringLiteral(" Gnome-Terminal "), QString()},
                      UserPreferences::ignoredApplications);
    EXPECT_EQ(UserSettings().getStringList(UserPreferences::ignoredApplications),
              (QStringList{QStringLiteral("keepassxc"), QStringLiteral("Gnome-Terminal")}));

    // Written by hand into the file: one name, or several separated by commas.
    const struct {
        const char* line;
        QStringList expected;
    } cases[] = {
        {"VLPreferences-ignoredApplications=keepassxc", {QStringLiteral("keepassxc")}},
        {"VLPreferences-ignoredApplications=\"keepassxc, org.gnome.Terminal,\"",
         {QStringLiteral("keepassxc"), QStringLiteral("org.gnome.Terminal")}},
        {"VLPreferences-ignoredApplications=", {}},
    };
    // Each case replaces the whole file with one [General] line and resets the shared store to
    // reread it. A single name gives a one-element list. A quoted comma-separated value is split
    // and trimmed, and its empty trailing part is dropped. An empty value gives an empty list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        QFile file(UserDefaults::standard().filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // In Qt's INI format, top-level keys live under [General], which is where these stores
        // read their keys.
        file.write(QByteArray("[General]\n") + c.line + '\n');
        file.close();
        // The path stays the same; the reset only makes the store read the hand-written file
        // again.
        UserDefaults::resetStandardForTesting(UserDefaults::standard().filePath());
        EXPECT_EQ(UserSettings().getStringList(UserPreferences::ignoredApplications), c.expected);
    }
}

// The version is part of the key, so clearing isFirstLaunch for 2.0 leaves 2.1 at its default of
// true.
TEST_F(PreferencesTest, VersionedKeysAreIndependentPerVersion) {
    status.setValue(false, AppStatus::isFirstLaunch, QStringLiteral("2.0"));
    EXPECT_FALSE(status.getBool(AppStatus::isFirstLaunch, QStringLiteral("2.0")));
    EXPECT_TRUE(status.getBool(AppStatus::isFirstLaunch, QStringLiteral("2.1")));
}

// A UTC time with milliseconds must come back equal, so neither the zone nor the milliseconds are
// lost. lastSyncDate was never written, so it defaults to Clock's now, which is replaced by a
// fixed function; only the date part is compared.
TEST_F(PreferencesTest, DatesRoundTripInUtcAndDefaultToNow) {
    const QDateTime fixed = QDateTime(QDate(2024, 1, 31), QTime(17, 5, 0, 123), Qt::UTC);
    status.setValue(fixed, AppStatus::lastCleanup);
    EXPECT_EQ(status.getDate(AppStatus::lastCleanup), fixed);
    Clock::setNowForTesting([] { return QDateTime(QDate(2030, 5, 5), QTime(1, 2, 3), Qt::UTC); });
    EXPECT_EQ(status.getDate(AppStatus::lastSyncDate).date(), QDate(2030, 5, 5));
}

// The inner block closes the QFile, flushing its text, before the store is reset to read it. Text
// where a number, bool or date is expected reads as the default and logs the key. pasteKey=11 is
// valid INI text and parses as 11.
TEST_F(PreferencesTest, ValuesOfTheWrongTypeReadAsTheDefault) {
    {
        QFile file(UserDefaults::standard().filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nVLPreferences-historyLength=many\nVLPreferences-icloud=perhaps\n"
                   "VLPreferences-lastCleanup=yesterday\nVLPreferences-pasteKey=11\n");
    }
    UserDefaults::resetStandardForTesting(UserDefaults::standard().filePath());
    UserSettings reread;
    AppStatusStore rereadStatus;
    EXPECT_EQ(reread.getInt(UserPreferences::historyLength), 50);
    EXPECT_TRUE(reread.getBool(UserPreferences::icloud));
    EXPECT_EQ(reread.getInt(UserPreferences::pasteKey), 11);
    EXPECT_LE(qAbs(rereadStatus.getDate(AppStatus::lastCleanup).secsTo(QDateTime::currentDateTimeUtc())), 1);
    EXPECT_TRUE(env.loggedStartingWith(QStringLiteral("Ignoring stored value of unexpected type for "
                                                      "VLPreferences-historyLength")));
}

// Both loops assume the enums run contiguously from 0 up to ignoredApplications and mouseX; adding
// a later enumerator means moving the bound. AppStatus raw names share the one prefixed file with
// UserPreferences names, so they must not clash. An unknown name gives an empty optional.
TEST(PreferenceKeysTest, RawValuesConvertBothWaysAndNeverCollide) {
    QStringList raws;
    for (int i = 0; i <= static_cast<int>(UserPreferences::ignoredApplications); ++i) {
        const auto key = static_cast<UserPreferences>(i);
        EXPECT_EQ(PreferenceKeyTraits<UserPreferences>::fromRawValue(rawValue(key)), key);
        raws << rawValue(key);
    }
    for (int i = 0; i <= static_cast<int>(AppStatus::mouseX); ++i) {
        const auto key = static_cast<AppStatus>(i);
        EXPECT_EQ(PreferenceKeyTraits<AppStatus>::fromRawValue(rawValue(key)), key);
        EXPECT_FALSE(raws.contains(rawValue(key)));
    }
    EXPECT_EQ(rawValue(AppStatus::isFirstLaunch), QStringLiteral("isFirstLaunch-1.0"));
    EXPECT_FALSE(PreferenceKeyTraits<UserPreferences>::fromRawValue(QStringLiteral("nope")).has_value());
}

} // namespace
