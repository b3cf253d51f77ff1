/*
 * Exercises the X11 hot-key backend against a running X server: xdotool sends real key events, and
 * a second xcb connection probes which key grabs are held by trying to take them itself. The
 * fixture creates the service, a shortcut monitor and the xkb layout, makes the layout current for
 * the test, and re-arms ShortcutPaste the way the shell does. The tests cover firing once, moving
 * to a new preset, a grab held by another client, digit grabs tied to a Keyboard's life, and the
 * installed paste script typing the clipboard into a focused line edit.
 */
#include "paste/Keyboard.h"
#include "paste/SandboxedAppleScript.h"
#include "paste/ShortcutPaste.h"

#include "TestSupport.h"
#include "platform/x11/X11HotKeyService.h"
#include "platform/x11/XkbKeyboardLayout.h"
#include "preferences/VLPreferences.h"
#include "shortcuts/ShortcutMonitor.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>

#include <cstdlib>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

bool sendKeys(const QString& keys) {
    // Sends the keys as one xdotool key command and reports success only on exit status 0, so a
    // missing xdotool fails the asserting caller.
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}

// Tries to grab a key on the root window from a second X connection: true when nobody holds it.
bool keyIsFree(xcb_keycode_t key, quint16 modifiers) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // Grabs are made on the first screen's root window.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // owner_events is 1 and both modes are async; a key already grabbed by another client comes
    // back as an error from the checked request.
    xcb_generic_error_t* error =
        xcb_request_check(connection, xcb_grab_key_checked(connection, 1, root, modifiers, key,
                                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const bool free = error == nullptr;
    // The reply from xcb_request_check belongs to the caller, and freeing a null pointer does
    // nothing when there was no error.
    std::free(error);
    xcb_disconnect(connection); // gives the grab back
    return free;
}

struct PasteX11Test : ::testing::Test {
    TestEnvironment env;
    std::unique_ptr<X11HotKeyService> service = X11HotKeyService::create();
    // Without an X11 service there is nothing to monitor, and the null monitor is caught by
    // SetUp's assertions.
    std::unique_ptr<ShortcutMonitor> monitor = service ? ShortcutMonitor::create(*service) : nullptr;
    std::unique_ptr<XkbKeyboardLayout> layout = XkbKeyboardLayout::create();
    UserSettings settings;
    std::unique_ptr<ShortcutPaste> paste;
    int pasted = 0;

    void SetUp() override {
        ASSERT_TRUE(service) << "needs the xcb platform";
        ASSERT_TRUE(monitor);
        // The layout is global, so TearDown clears it before this fixture's layout object goes
        // away.
        KeyboardLayout::setCurrent(layout.get());
    }
    void TearDown() override {
        // The paste trigger is dropped before the layout is cleared, so it goes while the layout
        // is still current.
        paste.reset();
        KeyboardLayout::setCurrent(nullptr);
    }
    // The shell's setupPaste: drop the old trigger, then arm a new one.
    void setupPaste() {
        // Resetting first unregisters the old shortcut before the new ShortcutPaste registers its
        // own.
        paste.reset();
        paste = std::make_unique<ShortcutPaste>(monitor.get());
        paste->setOnPaste([this] { ++pasted; });
    }
};

TEST_F(PasteX11Test, AltVFiresOnPasteOnceUntilThePresetChanges) {
    setupPaste();
    ASSERT_TRUE(sendKeys(QStringLiteral("alt+v")));
    EXPECT_TRUE(waitUntil([this] { return pasted > 0; }));
    // Waiting another 200 ms checks that one press gives exactly one paste.
    processEventsFor(200);
    EXPECT_EQ(pasted, 1);

    settings.setValue(1179648, UserPreferences::pasteModifierKey); // preset 4: Shift+Command+V
    settings.setValue(9, UserPreferences::pasteKey);
    setupPaste();
    EXPECT_EQ(paste->shortcut()->description(), QStringLiteral("\u21E7\u2318V"));
    ASSERT_TRUE(sendKeys(QStringLiteral("alt+v")));
    // alt+v is no longer registered, so pasted stays at 1.
    processEventsFor(300);
    EXPECT_EQ(pasted, 1);
    // The grab taken for the earlier alt+v trigger has been released, so a second connection can
    // take it.
    EXPECT_TRUE(keyIsFree(55, XCB_MOD_MASK_1));
    ASSERT_TRUE(sendKeys(QStringLiteral("shift+super+v")));
    EXPECT_TRUE(waitUntil([this] { return pasted == 2; }));
}

TEST_F(PasteX11Test, ShortcutHeldByAnotherClientNeverFiresAndIsLogged) {
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    // The other connection keeps this grab until it disconnects, so the fixture's registration of
    // the same key is refused.
    std::free(xcb_request_check(other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_1, 55,
                                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
    setupPaste();
    EXPECT_TRUE(env.loggedStartingWith(QStringLiteral("Could not register the shortcut \u2325V")));
    ASSERT_TRUE(sendKeys(QStringLiteral("alt+v")));
    processEventsFor(300);
    // The key press goes to the client holding the grab, so nothing pastes.
    EXPECT_EQ(pasted, 0);
    xcb_disconnect(other);
}

TEST_F(PasteX11Test, DigitKeysAreTakenOnlyWhileAKeyboardExists) {
    EXPECT_TRUE(keyIsFree(10, 0)); // the 1 key
    QList<Key> keys;
    // takeDigits is passed directly, without the trust check that KeyboardTest uses.
    auto keyboard = std::make_unique<Keyboard>(monitor.get(), /*takeDigits=*/true);
    keyboard->setOnKeyPressed([&keys](const Key& key) { keys.append(key); });
    EXPECT_FALSE(keyIsFree(10, 0));
    EXPECT_FALSE(keyIsFree(19, 0));  // the 0 key
    EXPECT_FALSE(keyIsFree(113, 0)); // Left
    ASSERT_TRUE(sendKeys(QStringLiteral("1")));
    ASSERT_TRUE(sendKeys(QStringLiteral("0")));
    ASSERT_TRUE(sendKeys(QStringLiteral("Down")));
    EXPECT_TRUE(waitUntil([&keys] { return keys.size() == 3; }));
    // The 0 key maps to number 10, the last of the digits.
    EXPECT_EQ(keys, QList<Key>({Key::number(1), Key::number(10), Key::down()}));

    keyboard.reset();
    // reset releases both the digit and the navigation grabs.
    EXPECT_TRUE(keyIsFree(10, 0));
    EXPECT_TRUE(keyIsFree(113, 0));
}

TEST_F(PasteX11Test, PasteScriptPastesTheClipboardIntoTheFocusedWindow) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The installer writes into this data home, where SandboxedAppleScript then looks for the
    // script.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), env.dataHome());
    QProcess installer;
    installer.setProcessEnvironment(environment);
    installer.start(
        qEnvironmentVariable("ZERAZ_SOURCE_DIR") + QStringLiteral("/scripts/install-paste-script.sh"), {});
    ASSERT_TRUE(installer.waitForFinished(10000));
    SandboxedAppleScript runner;
    ASSERT_TRUE(runner.isPasteScriptInstalled());

    QLineEdit edit;
    edit.resize(300, 30);
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    // The window must be active and focused, or the pasted keys would land elsewhere.
    ASSERT_TRUE(waitUntil([&edit] { return edit.isActiveWindow() && edit.hasFocus(); }));
    QApplication::clipboard()->setText(QStringLiteral("chosen entry"));
    processEventsFor(50);

    runner.runPasteScript();
    EXPECT_TRUE(waitUntil([&edit] { return edit.text() == QStringLiteral("chosen entry"); }));
    EXPECT_TRUE(waitUntil([this] { return env.logLines().size() >= 2; }));
    // The first log line is the script's exit status and the second is empty when it succeeded.
    EXPECT_EQ(env.logLines().mid(0, 2), QStringList({QStringLiteral("exit status 0"), QString()}));
}

} // namespace
