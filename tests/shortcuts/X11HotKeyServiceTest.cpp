/*
 * Exercises the X11 hot-key service through ShortcutMonitor against a live X server. Real key
 * presses are sent with the xdotool program, and a second xcb connection competes for key grabs.
 * The fixture creates the service, which is null without the xcb platform, and only then builds a
 * monitor on it. The tests cover firing and unregistering, the extra grabs for Caps Lock and Num
 * Lock states, refusal when another client holds a grab, release of partly granted grabs,
 * replacement of a registration, and keys with no physical key.
 */
#include "platform/x11/X11HotKeyService.h"
#include "shortcuts/ShortcutMonitor.h"

#include "TestSupport.h"

#include <QProcess>

#include <cstdlib>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

constexpr quint64 option = Shortcut::OptionFlag;
// X11 key code of the key that the monitor registers as virtual key 9; the other client grabs this
// code directly.
constexpr xcb_keycode_t keyV = 55;

// Runs xdotool synchronously and reports whether it exited with 0.
bool sendKeys(const QString& keys) {
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}

// Another X client, with a connection of its own.
struct OtherClient {
    // Members initialise in declaration order, so the connection exists before root reads the
    // first screen's root window from it.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    ~OtherClient() { xcb_disconnect(connection); }

    bool grab(xcb_keycode_t key, quint16 modifiers) {
        // xcb_request_check blocks for the server's answer, so a null error means the grab was
        // granted.
        xcb_generic_error_t* error =
            xcb_request_check(connection, xcb_grab_key_checked(connection, 1, root, modifiers, key,
                                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }
    // The ungrab is unchecked, so sync waits until the server has handled it before the caller
    // relies on the key being free.
    void ungrab(xcb_keycode_t key, quint16 modifiers) {
        xcb_ungrab_key(connection, key, root, modifiers);
        sync();
    }
    // A round trip: the server has handled every earlier request of this client.
    void sync() {
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
};

struct X11HotKeyTest : ::testing::Test {
    TestEnvironment env;
    std::unique_ptr<X11HotKeyService> service = X11HotKeyService::create();
    std::unique_ptr<ShortcutMonitor> monitor;
    int fired = 0;

    void SetUp() override {
        // Without the xcb platform the service is null, and the test stops before a monitor is
        // built on it.
        ASSERT_TRUE(service) << "needs the xcb platform";
        monitor = ShortcutMonitor::create(*service);
    }
};

TEST_F(X11HotKeyTest, AltVFiresOnceAndNoLongerAfterUnregistering) {
    // Option+V is grabbed as Mod1 with the key code above, which is what the other client competes
    // for in later tests.
    ASSERT_TRUE(monitor->registerShortcut(Shortcut(9, option), [this] { ++fired; }));
    ASSERT_TRUE(sendKeys(QStringLiteral("alt+v")));
    EXPECT_TRUE(waitUntil([this] { return fired > 0; }));
    // Processing events a while longer shows that one key press fires the callback only once.
    processEventsFor(200);
    EXPECT_EQ(fired, 1);

    monitor->unregisterShortcut(Shortcut(9, option));
    ASSERT_TRUE(sendKeys(QStringLiteral("alt+v")));
    // fired stays at 1, so the grab and callback are gone after unregistering.
    processEventsFor(300);
    EXPECT_EQ(fired, 1);
}

TEST_F(X11HotKeyTest, WorksWithCapsLockOnAndGrabsEveryLockVariant) {
    ASSERT_TRUE(monitor->registerShortcut(Shortcut(9, option), [this] { ++fired; }));
    OtherClient other;
    // Every variant is ours now: another client cannot have any of them.
    for (const quint16 lock : {quint16(0), quint16(XCB_MOD_MASK_LOCK), service->numLockMask(),
                               quint16(service->numLockMask() | XCB_MOD_MASK_LOCK)}) {
        EXPECT_FALSE(other.grab(keyV, quint16(XCB_MOD_MASK_1 | lock))) << lock;
    }
    // Option+V typed with Caps Lock on must still fire, and Caps Lock is toggled back so the
    // session is left as it was.
    ASSERT_TRUE(sendKeys(QStringLiteral("Caps_Lock")));
    ASSERT_TRUE(sendKeys(QStringLiteral("alt+v")));
    ASSERT_TRUE(sendKeys(QStringLiteral("Caps_Lock")));
    EXPECT_TRUE(waitUntil([this] { return fired == 1; }));
}

TEST_F(X11HotKeyTest, CombinationGrabbedByAnotherClientIsRefused) {
    OtherClient other;
    ASSERT_TRUE(other.grab(keyV, XCB_MOD_MASK_1));
    // The other client holds Mod1 plus the key, so registration fails, the monitor keeps no entry
    // and the failure is logged.
    EXPECT_FALSE(monitor->registerShortcut(Shortcut(9, option), [this] { ++fired; }));
    EXPECT_FALSE(monitor->isShortcutRegistered(Shortcut(9, option)));
    EXPECT_TRUE(env.loggedStartingWith(QStringLiteral("Could not register the shortcut")));
    HotKeyService::HotKeyRef ref = 0;
    // Calling the service directly gives the specific HotKeyExistsError code.
    EXPECT_EQ(service->registerHotKey(9, HotKeyService::OptionKey, {0x5A52484B, 1}, &ref),
              HotKeyService::HotKeyExistsError);
    // After the other client releases its grab and the server has handled that, the same
    // registration succeeds.
    other.ungrab(keyV, XCB_MOD_MASK_1);
    EXPECT_TRUE(monitor->registerShortcut(Shortcut(9, option), [this] { ++fired; }));
}

TEST_F(X11HotKeyTest, PartialRefusalGivesBackTheGrantedVariants) {
    OtherClient other;
    // The other client holds only the Caps Lock variant.
    ASSERT_TRUE(other.grab(keyV, XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK));
    // Registration fails on the Caps Lock variant, and any variant already granted must have been
    // released again.
    EXPECT_FALSE(monitor->registerShortcut(Shortcut(9, option), [] {}));
    // The plain variant was granted to us for a moment and must be free again.
    EXPECT_TRUE(other.grab(keyV, XCB_MOD_MASK_1));
}

TEST_F(X11HotKeyTest, SharedGrabSurvivesReplacementAndGoesWithTheLastRegistration) {
    int second = 0;
    ASSERT_TRUE(monitor->registerShortcut(Shortcut(9, option), [this] { ++fired; }));
    // A second registration of the same shortcut replaces the callback without losing the grab, so
    // the key fires only the new one.
    ASSERT_TRUE(monitor->registerShortcut(Shortcut(9, option), [&second] { ++second; }));
    ASSERT_TRUE(sendKeys(QStringLiteral("alt+v")));
    EXPECT_TRUE(waitUntil([&second] { return second == 1; }));
    EXPECT_EQ(fired, 0);
    // A single unregister then frees the grab for the other client.
    monitor->unregisterShortcut(Shortcut(9, option));
    OtherClient other;
    EXPECT_TRUE(other.grab(keyV, XCB_MOD_MASK_1));
}

TEST_F(X11HotKeyTest, KeysWithoutAPhysicalKeyAreRefused) {
    // Virtual key 63 has no X11 key code and NotFound has no key at all, so neither can be
    // registered.
    EXPECT_FALSE(monitor->registerShortcut(Shortcut(63, 0), [] {})); // Function key
    EXPECT_FALSE(monitor->registerShortcut(Shortcut(Shortcut::NotFound, option), [] {}));
}

} // namespace
