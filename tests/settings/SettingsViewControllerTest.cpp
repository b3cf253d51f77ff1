/*
 * Opens the settings window over SettingsTestFixture's in-memory services. It checks each control
 * against the stored preferences and against the requests SettingsSignalRecorder logs. open()
 * builds a fresh controller, connects the recorder, places and shows the window, and waits until
 * it is exposed, so widgets can be found by object name and clicked. Sliders, preset segments and
 * check boxes are driven as a user would. UserSettings and the recorder's calls then show what was
 * stored and which application operation the screen asked for.
 */
#include "SettingsTestFixture.h"

#include "platform/InstallPaths.h"
#include "platform/linux/XdgAutostartLoginItems.h"
#include "settings/SegmentedControl.h"
#include "settings/SettingsViewController.h"
#include "settings/SettingsWindowController.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {

struct SettingsScreenTest : SettingsTestFixture {
    std::unique_ptr<SettingsWindowController> controller;

    // Assigning a new controller destroys any window from an earlier call. The recorder is
    // connected before the window is shown.
    QWidget* open() {
        controller = std::make_unique<SettingsWindowController>(services());
        shell.watch(*controller);
        controller->placeWindow();
        controller->showWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
        return controller->window();
    }
    QWidget* window() const { return controller->window(); }
    QString text(const char* name) { return child<QLabel>(window(), name)->text(); }
    SegmentedControl* segments(const char* name) { return child<SegmentedControl>(window(), name); }
    // Clicks near the left end, where a check box has its box and its text.
    void click(const char* name) {
        QAbstractButton* button = child<QAbstractButton>(window(), name);
        // Clicks 8 pixels in at mid-height, because a click at the centre of a wide check box may
        // land outside its box and text.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
    void clickSegment(const char* name, int segment) {
        QTest::mouseClick(segments(name)->segment(segment), Qt::LeftButton);
    }
};

// A fresh install shows 7 days of history and a 5-minute cache. Opening the screen writes the
// slider values back, so history stores 7 and cache stores 1, the step that reads 5 min.
TEST_F(SettingsScreenTest, FreshInstallShowsTheDefaults) {
    open();
    EXPECT_EQ(text("windowTitle"), QStringLiteral("zeraz 1.0"));
    EXPECT_EQ(text("historyTextField"), QStringLiteral("history: 7 days"));
    EXPECT_EQ(text("cacheTextField"), QStringLiteral("cache duration: 5 min"));
    EXPECT_TRUE(text("cleanupText").startsWith(QStringLiteral("last cleanup: ")));
    EXPECT_TRUE(text("cleanupText").contains(QStringLiteral(" • ")));
    EXPECT_EQ(segments("shortcutsSegmentedControl")->segmentCount(), 4);
    EXPECT_EQ(segments("shortcutsSegmentedControl")->selectedSegment(), 0);
    EXPECT_EQ(segments("copyMethodSegmentedControl")->selectedSegment(), 0);
    EXPECT_FALSE(child<QCheckBox>(window(), "butLaunchAtStartup")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(window(), "butKeyboardNavigation")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(window(), "butPasteAutomatically")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(window(), "butIcloud")->isChecked());
    EXPECT_EQ(text("scriptStatusText"), QStringLiteral("paste script not installed"));
    EXPECT_TRUE(child<QPushButton>(window(), "butInstallScript")->isVisible());
    EXPECT_TRUE(child<QPushButton>(window(), "butRequestAccessibility")->isVisible());
    // Opening the screen stores what the sliders show.
    EXPECT_EQ(settings.userDefaults().object(QStringLiteral("VLPreferences-historyDuration")).toInt(), 7);
    EXPECT_EQ(settings.userDefaults().object(QStringLiteral("VLPreferences-cacheDuration")).toInt(), 1);
    screenshot(window(), QStringLiteral("settings-fresh-install"));
}

TEST_F(SettingsScreenTest, SlidersWriteTheirValueAndLabel) {
    open();
    auto* history = child<QSlider>(window(), "historySlider");
    auto* cache = child<QSlider>(window(), "cacheSlider");
    const struct {
        int value;
        const char* label;
    } historyCases[] = {{1, "history: 1 day"}, {2, "history: 2 days"}, {90, "history: 90 days"}};
    for (const auto& c : historyCases) {
        history->setValue(c.value);
        EXPECT_EQ(text("historyTextField"), QString::fromUtf8(c.label));
        EXPECT_EQ(settings.getInt(UserPreferences::historyDuration), c.value);
    }
    const struct {
        int value;
        const char* label;
    } cacheCases[] = {
        {0, "cache duration: never"}, {3, "cache duration: 15 min"}, {12, "cache duration: 60 min"}};
    for (const auto& c : cacheCases) {
        cache->setValue(c.value);
        EXPECT_EQ(text("cacheTextField"), QString::fromUtf8(c.label));
        EXPECT_EQ(settings.getInt(UserPreferences::cacheDuration), c.value);
    }
    // Keys move the slider as the user would.
    history->setValue(2);
    history->setFocus();
    // Key_Left lowers the value from 2 to 1. The label and the stored value follow a keyboard
    // change the same way they follow setValue.
    QTest::keyClick(history, Qt::Key_Left);
    EXPECT_EQ(text("historyTextField"), QStringLiteral("history: 1 day"));
    EXPECT_EQ(settings.getInt(UserPreferences::historyDuration), 1);
}

// Stored values outside the slider ranges are clamped when the screen opens and written back:
// history 0 becomes 1, and cache 400 becomes 12.
TEST_F(SettingsScreenTest, StoredValuesOutsideTheSlidersAreReplacedWhenTheScreenOpens) {
    settings.setValue(0, UserPreferences::historyDuration);
    settings.setValue(400, UserPreferences::cacheDuration);
    open();
    EXPECT_EQ(settings.getInt(UserPreferences::historyDuration), 1);
    EXPECT_EQ(settings.getInt(UserPreferences::cacheDuration), 12);
    EXPECT_EQ(text("historyTextField"), QStringLiteral("history: 1 day"));
}

TEST_F(SettingsScreenTest, PresetsAreLabelledFromTheShortcutAndStoreTheirPair) {
    open();
    SegmentedControl* presets = segments("shortcutsSegmentedControl");
    // On open, the four presets ask shortcutLabel for their key and modifier pair in segment
    // order. Each request is recorded as the key, a slash and the modifiers in hex, so key 9 with
    // 0x80000 reads 9/80000.
    EXPECT_EQ(labelRequests.mid(0, 4), (QStringList{QStringLiteral("9/80000"), QStringLiteral("10/0"),
                                                    QStringLiteral("50/0"), QStringLiteral("9/120000")}));
    EXPECT_EQ(presets->label(0), QStringLiteral("⌥V"));
    EXPECT_EQ(presets->label(3), QStringLiteral("⇧⌘V"));
    EXPECT_EQ(presets->segment(0)->toolTip(), QStringLiteral("Alt+V"));
    EXPECT_EQ(presets->segment(3)->toolTip(), QStringLiteral("Shift+Super+V"));

    const struct {
        int segment, key, modifiers;
    } cases[] = {{3, 9, 0x120000}, {1, 10, 0}, {2, 50, 0}, {0, 9, 0x80000}};
    for (const auto& c : cases) {
        shell.calls.clear();
        clickSegment("shortcutsSegmentedControl", c.segment);
        EXPECT_EQ(settings.getInt(UserPreferences::pasteKey), c.key);
        EXPECT_EQ(settings.getInt(UserPreferences::pasteModifierKey), c.modifiers);
        EXPECT_EQ(shell.calls, QStringList{QStringLiteral("setupPaste")});
    }
}

// A pair that matches no preset leaves no segment selected (-1). updateShortcuts re-reads the
// store, so changing the pair to 50 with no modifiers then selects segment 2.
TEST_F(SettingsScreenTest, AStoredShortcutOutsideThePresetsSelectsNoSegment) {
    settings.setValue(9, UserPreferences::pasteKey);
    settings.setValue(0x40000, UserPreferences::pasteModifierKey);
    open();
    EXPECT_EQ(segments("shortcutsSegmentedControl")->selectedSegment(), -1);
    settings.setValue(50, UserPreferences::pasteKey);
    settings.setValue(0, UserPreferences::pasteModifierKey);
    controller->contentViewController()->updateShortcuts();
    EXPECT_EQ(segments("shortcutsSegmentedControl")->selectedSegment(), 2);
}

TEST_F(SettingsScreenTest, LaunchAtLoginWritesAndRemovesTheAutostartEntry) {
    // A real XDG autostart writer whose program path contains a space. The first click must create
    // its desktop entry under the temporary config home, and the second click must remove it.
    XdgAutostartLoginItems autostart(QStringLiteral("/opt/zeraz tools/bin/zeraz-launcher"));
    SettingsServices withAutostart{trust, autostart, credentials, connectionTester};
    // Copies the fixture callbacks from services(). They capture the fixture, so script checks and
    // opened URLs still land in its members.
    withAutostart.isPasteScriptInstalled = services().isPasteScriptInstalled;
    withAutostart.openUrl = services().openUrl;
    controller = std::make_unique<SettingsWindowController>(withAutostart);
    controller->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    const QString entry = env.configHome() + QStringLiteral("/autostart/io.github.zeraz.launcher.desktop");

    click("butLaunchAtStartup");
    EXPECT_TRUE(QFileInfo::exists(entry));
    EXPECT_TRUE(settings.getBool(UserPreferences::launchAtStartup));
    EXPECT_TRUE(child<QCheckBox>(window(), "butLaunchAtStartup")->isChecked());

    click("butLaunchAtStartup");
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_FALSE(settings.getBool(UserPreferences::launchAtStartup));
}

// When the login items service refuses, exactly one request is made, and both the preference and
// the check box stay off.
TEST_F(SettingsScreenTest, ARefusedLoginItemLeavesTheBoxOff) {
    loginItems.setRefusing(true);
    open();
    click("butLaunchAtStartup");
    EXPECT_EQ(loginItems.requests(), 1);
    EXPECT_FALSE(settings.getBool(UserPreferences::launchAtStartup));
    EXPECT_FALSE(child<QCheckBox>(window(), "butLaunchAtStartup")->isChecked());
}

TEST_F(SettingsScreenTest, CheckBoxesStoreAndCallWhatMustReact) {
    open();
    click("butKeyboardNavigation");
    EXPECT_FALSE(settings.getBool(UserPreferences::enableKeyboardNavigation));
    // Turning keyboard navigation off stores false and signals popupSettingsChanged once.
    EXPECT_EQ(shell.popupReleases, 1);

    click("butPasteAutomatically");
    EXPECT_FALSE(settings.getBool(UserPreferences::paste));

    shell.calls.clear();
    click("butIcloud");
    EXPECT_FALSE(settings.getBool(UserPreferences::icloud));
    EXPECT_EQ(shell.calls, QStringList{QStringLiteral("syncWithCloud")});

    shell.calls.clear();
    click("butBack");
    // The back button's showClipboards request may arrive after the click returns, so the test
    // waits for the first call.
    EXPECT_TRUE(waitUntil([&] { return !shell.calls.isEmpty(); }));
    EXPECT_EQ(shell.calls, QStringList{QStringLiteral("showClipboards")});
}

// Without accessibility trust, choosing the keystroke method first blocks closing and then asks
// for setupCopy. It then shows an alert that names XInput 2 and not the other platform's settings.
// After OK, setupCopy runs again before closing is allowed, and the method is back at polling (0).
TEST_F(SettingsScreenTest, CopyKeystrokeWithoutXInputShowsTheAlertAndFallsBackToPolling) {
    open();
    shell.calls.clear();
    clickSegment("copyMethodSegmentedControl", 1);
    EXPECT_FALSE(shell.canCloseSettings());
    EXPECT_EQ(shell.calls,
              (QStringList{QStringLiteral("canCloseSettings=false"), QStringLiteral("setupCopy")}));
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        alert = window()->findChild<QMessageBox*>(QStringLiteral("accessibilityAlert"));
        return alert != nullptr && alert->isVisible();
    }));
    EXPECT_EQ(alert->text(), QStringLiteral("enable accessibility for 'zeraz'"));
    EXPECT_TRUE(alert->informativeText().contains(QStringLiteral("XInput 2")));
    EXPECT_FALSE(alert->informativeText().contains(QStringLiteral("System Preferences")));
    screenshot(alert, QStringLiteral("settings-accessibility-alert"));

    shell.calls.clear();
    QTest::mouseClick(alert->button(QMessageBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shell.canCloseSettings(); }));
    EXPECT_EQ(shell.calls,
              (QStringList{QStringLiteral("setupCopy"), QStringLiteral("canCloseSettings=true")}));
    EXPECT_EQ(settings.getInt(UserPreferences::copyMethod), 0);
    EXPECT_EQ(segments("copyMethodSegmentedControl")->selectedSegment(), 0);
    EXPECT_EQ(shell.popupReleases, 1);
}

// With trust, the keystroke method is stored as 1 without an alert, setupCopy is requested twice,
// and closing stays allowed.
TEST_F(SettingsScreenTest, CopyKeystrokeWithXInputIsStoredWithoutAlert) {
    trust.setTrusted(true);
    open();
    EXPECT_EQ(text("accessibilityStatusText"), QStringLiteral("accessibility enabled"));
    EXPECT_FALSE(child<QPushButton>(window(), "butRequestAccessibility")->isVisible());
    shell.calls.clear();
    clickSegment("copyMethodSegmentedControl", 1);
    EXPECT_EQ(settings.getInt(UserPreferences::copyMethod), 1);
    EXPECT_EQ(shell.calls, (QStringList{QStringLiteral("setupCopy"), QStringLiteral("setupCopy")}));
    EXPECT_EQ(window()->findChild<QMessageBox*>(), nullptr);
    EXPECT_TRUE(shell.canCloseSettings());
}

// A keystroke method stored as 1 is reset to polling when the screen opens without trust, in both
// the store and the segments.
TEST_F(SettingsScreenTest, AStoredKeystrokeMethodFallsBackToPollingWithoutXInput) {
    settings.setValue(1, UserPreferences::copyMethod);
    open();
    EXPECT_EQ(settings.getInt(UserPreferences::copyMethod), 0);
    EXPECT_EQ(segments("copyMethodSegmentedControl")->selectedSegment(), 0);
}

TEST_F(SettingsScreenTest, PasteScriptStatusAndHelpPage) {
    // The help page is looked up beside the program, as bin/zeraz of the build tree finds it.
    InstallPaths::setProgramDirectoryForTesting(qEnvironmentVariable("ZERAZ_BINARY_DIR") +
                                                QStringLiteral("/bin"));
    open();
    click("butInstallScript");
    ASSERT_EQ(openedUrls.size(), 1);
    EXPECT_TRUE(openedUrls[0].isLocalFile());
    EXPECT_TRUE(openedUrls[0].toLocalFile().endsWith(QStringLiteral("share/doc/zeraz/paste-script.html")));
    EXPECT_TRUE(QFileInfo::exists(openedUrls[0].toLocalFile()));
    // Clears the override so that later tests look up files from the real program directory.
    InstallPaths::setProgramDirectoryForTesting({});

    pasteScriptInstalled = true;
    // updateControls re-reads isPasteScriptInstalled. Once that returns true, the status changes
    // and the install button is hidden.
    controller->contentViewController()->updateControls();
    EXPECT_EQ(text("scriptStatusText"), QStringLiteral("paste script installed"));
    EXPECT_FALSE(child<QPushButton>(window(), "butInstallScript")->isVisible());
}

// Each case builds a window with its own session description. A non-empty note or showHistory text
// is shown as given, and an empty one hides its label. A non-empty copyKeystrokeUnavailable text
// replaces the accessibility status and hides the request button. It also resets a stored
// keystroke method from 1 to polling.
TEST_F(SettingsScreenTest, SessionLinesSayWhatWorksHere) {
    const QString gnome = QStringLiteral("Wayland session without clipboard access for managers: zeraz sees "
                                         "copies made in X11 applications only");
    struct Case {
        const char* name;
        SettingsServices::Session session;
    };
    const Case cases[] = {
        {"X11 session", {}},
        {"GNOME on Wayland", {gnome, {}, {}}},
        {"Wayland with data-control",
         {{},
          QStringLiteral("no application sees the keys typed in another"),
          QStringLiteral("Bind a key to the command \"zeraz toggle\" in your desktop")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with the keystroke method stored as 1 and trust granted, so only the
        // session decides whether that method survives the opening.
        settings.userDefaults().setObject(QStringLiteral("VLPreferences-copyMethod"), 1);
        trust.setTrusted(true);
        SettingsServices withSession = services();
        withSession.session = [&c] {
            return c.session;
        };
        // The new controller is built before the assignment destroys the previous case's
        // controller.
        controller = std::make_unique<SettingsWindowController>(withSession);
        controller->placeWindow();
        controller->showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
        QLabel* note = child<QLabel>(window(), "sessionNote");
        QLabel* showHistory = child<QLabel>(window(), "showHistoryNote");
        EXPECT_EQ(note->isVisible(), !c.session.note.isEmpty());
        EXPECT_EQ(note->text(), c.session.note);
        EXPECT_EQ(showHistory->isVisible(), !c.session.showHistory.isEmpty());
        EXPECT_EQ(showHistory->text(), c.session.showHistory);
        if (c.session.copyKeystrokeUnavailable.isEmpty()) {
            EXPECT_EQ(text("accessibilityStatusText"), QStringLiteral("accessibility enabled"));
            EXPECT_EQ(segments("copyMethodSegmentedControl")->selectedSegment(), 1);
        } else {
            // Nothing to ask for, and polling (the clipboard's own announcements) is used.
            EXPECT_EQ(text("accessibilityStatusText"),
                      QStringLiteral("copy keystroke unavailable: ") + c.session.copyKeystrokeUnavailable);
            EXPECT_FALSE(child<QPushButton>(window(), "butRequestAccessibility")->isVisible());
            EXPECT_EQ(segments("copyMethodSegmentedControl")->selectedSegment(), 0);
            EXPECT_EQ(settings.userDefaults().object(QStringLiteral("VLPreferences-copyMethod")).toInt(), 0);
            screenshot(window(), QStringLiteral("settings-wayland-session"));
        }
    }
}

// Changes several controls with trust and the script present. It checks the labels at the slider
// minimums, history 1 and cache 0, then saves a screenshot.
TEST_F(SettingsScreenTest, ScreenshotAfterChanges) {
    trust.setTrusted(true);
    pasteScriptInstalled = true;
    open();
    child<QSlider>(window(), "historySlider")->setValue(1);
    child<QSlider>(window(), "cacheSlider")->setValue(0);
    clickSegment("shortcutsSegmentedControl", 3);
    clickSegment("copyMethodSegmentedControl", 1);
    click("butLaunchAtStartup");
    click("butPasteAutomatically");
    EXPECT_EQ(text("historyTextField"), QStringLiteral("history: 1 day"));
    EXPECT_EQ(text("cacheTextField"), QStringLiteral("cache duration: never"));
    screenshot(window(), QStringLiteral("settings-after-changes"));
}

TEST_F(SettingsScreenTest, ReleasingTheScreenIsLogged) {
    open();
    // Destroying the window controller through reset must log its release before the test ends.
    controller.reset();
    EXPECT_TRUE(env.logged(QStringLiteral("Release settings")));
}

} // namespace
