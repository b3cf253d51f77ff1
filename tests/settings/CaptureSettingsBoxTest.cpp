/*
 * Checks that CaptureSettingsBox shows the stored capture settings and writes edits back to
 * UserSettings. The mouse-selection box writes its preference on each click and emits
 * mouseSelectionChanged once. The ignored-applications field is stored only on editingFinished. At
 * that point the text is split on commas, trimmed and stripped of empty items, then shown again
 * joined by a comma and a space.
 */
#include "settings/CaptureSettingsBox.h"

#include "TestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct CaptureSettingsBoxTest : ::testing::Test {
    TestEnvironment env;
    UserSettings settings;
};

TEST_F(CaptureSettingsBoxTest, ShowsAndStoresTheCaptureSettings) {
    settings.setValue(QStringList{QStringLiteral("keepassxc"), QStringLiteral("Gedit")},
                      UserPreferences::ignoredApplications);
    CaptureSettingsBox box(settings);
    EXPECT_FALSE(box.mouseSelectionCheckBox()->isChecked());
    EXPECT_EQ(box.ignoredApplicationsField()->text(), QStringLiteral("keepassxc, Gedit"));

    QSignalSpy switched(&box, &CaptureSettingsBox::mouseSelectionChanged);
    box.mouseSelectionCheckBox()->click();
    EXPECT_TRUE(settings.getBool(UserPreferences::recordMouseSelection));
    EXPECT_EQ(switched.size(), 1);

    box.ignoredApplicationsField()->setText(QStringLiteral(" keepassxc ,, org.gnome.Terminal, "));
    // Emitted by hand because setText alone does not end an edit, and the box stores the list only
    // when editing finishes.
    Q_EMIT box.ignoredApplicationsField()->editingFinished();
    EXPECT_EQ(settings.getStringList(UserPreferences::ignoredApplications),
              (QStringList{QStringLiteral("keepassxc"), QStringLiteral("org.gnome.Terminal")}));
    EXPECT_EQ(box.ignoredApplicationsField()->text(), QStringLiteral("keepassxc, org.gnome.Terminal"));

    box.ignoredApplicationsField()->clear();
    Q_EMIT box.ignoredApplicationsField()->editingFinished();
    EXPECT_TRUE(settings.getStringList(UserPreferences::ignoredApplications).isEmpty());
    // An empty list removes the key from the defaults instead of storing an empty value.
    EXPECT_FALSE(
        UserDefaults::standard().object(QStringLiteral("VLPreferences-ignoredApplications")).isValid());
}

} // namespace
