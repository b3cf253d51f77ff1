/*
 * Checks ShortcutMonitor and HotKey against an in-memory hot-key service. It covers how
 * identifiers are handed out, how a press runs its action after the event handler returns, and how
 * registering again, being refused and unregistering behave. It also checks that only events
 * matching a live registration fire, and that the monitor owns exactly one event handler on the
 * service. The fixture makes an in-memory layout current so logged descriptions can show key
 * glyphs.
 */
#include "shortcuts/ShortcutMonitor.h"

#include "TestSupport.h"
#include "platform/inmemory/InMemoryHotKeyService.h"
#include "platform/inmemory/InMemoryKeyboardLayout.h"

#include <gtest/gtest.h>

namespace {

constexpr quint64 option = Shortcut::OptionFlag;

struct MonitorTest : ::testing::Test {
    TestEnvironment env;
    InMemoryKeyboardLayout layout;
    InMemoryHotKeyService service;
    // create() returns null when the service refuses an event handler; the fixture relies on it
    // succeeding.
    std::unique_ptr<ShortcutMonitor> monitor = ShortcutMonitor::create(service);
    int fired = 0;

    void SetUp() override { KeyboardLayout::setCurrent(&layout); }
    void TearDown() override { KeyboardLayout::setCurrent(nullptr); }
    std::function<void()> counter() {
        return [this] {
            ++fired;
        };
    }
};

TEST_F(MonitorTest, HotKeyIdentifiersCountUpAndAreNeverReused) {
    const quint32 before = HotKey::lastIdentifier();
    auto first = HotKey::registeredHotKeyWithShortcut(Shortcut(9, option), &service);
    ASSERT_TRUE(first);
    // Each registration attempt takes the next identifier after HotKey::lastIdentifier().
    EXPECT_EQ(first->carbonID(), before + 1);
    service.refuse(10, 0);
    EXPECT_FALSE(HotKey::registeredHotKeyWithShortcut(Shortcut(10, 0), &service));
    auto third = HotKey::registeredHotKeyWithShortcut(Shortcut(11, 0), &service);
    EXPECT_EQ(third->carbonID(), before + 3); // the refused attempt used one up
    ASSERT_EQ(service.registrations().size(), 2);
    // The first registration's identifier carries this signature value.
    EXPECT_EQ(service.registrations().first().identifier.signature, 0x5A52484Bu);
    // Destroying the HotKey removes its registration from the service.
    first.reset();
    EXPECT_FALSE(service.isRegistered(9, 0x800));
}

TEST_F(MonitorTest, PressRunsTheActionOnceAfterTheEventIsHandled) {
    ASSERT_TRUE(monitor->registerShortcut(Shortcut(9, option), counter()));
    // The lookup ignores the Caps Lock bit, because Shortcut keeps only the four modifier flags.
    EXPECT_TRUE(monitor->isShortcutRegistered(Shortcut(9, option | 0x10000)));
    // press() returns true when the monitor's handler accepted the event.
    EXPECT_TRUE(service.press(9, 0x800));
    EXPECT_EQ(fired, 0); // never inside the event handler
    processEventsFor(20);
    EXPECT_EQ(fired, 1);
}

TEST_F(MonitorTest, RegisteringAgainReplacesTheAction) {
    int second = 0;
    monitor->registerShortcut(Shortcut(9, option), counter());
    monitor->registerShortcut(Shortcut(9, option), [&second] { ++second; });
    // Registering the same shortcut again leaves a single registration for it.
    EXPECT_EQ(service.registrationCount(), 1);
    // The new registration is made before the old one goes.
    EXPECT_EQ(service.journal(),
              QStringList({QStringLiteral("+9/800"), QStringLiteral("+9/800"), QStringLiteral("-9/800")}));
    service.press(9, 0x800);
    processEventsFor(20);
    // Only the newer action runs after the replacement.
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(MonitorTest, RefusedRegistrationKeepsTheOldOneAndLogsTheCombination) {
    monitor->registerShortcut(Shortcut(9, option), counter());
    service.refuse(9, 0x800);
    EXPECT_FALSE(monitor->registerShortcut(Shortcut(9, option), [] {}));
    // The log gives the glyph description, the key code and the stored modifier flags in decimal;
    // 524288 is the option flag.
    EXPECT_TRUE(env.loggedStartingWith(
        QStringLiteral("Could not register the shortcut \u2325V (key code 9, modifier flags 524288)")));
    service.press(9, 0x800);
    processEventsFor(20);
    // After the refused attempt, the earlier registration still runs its original action.
    EXPECT_EQ(fired, 1);
}

TEST_F(MonitorTest, UnregisteringStopsPressesAndToleratesUnknownShortcuts) {
    monitor->registerShortcut(Shortcut(9, option), counter());
    monitor->registerShortcut(Shortcut(123, 0), counter());
    // An empty optional and a shortcut that was never registered are ignored, so both
    // registrations stay.
    monitor->unregisterShortcut(std::nullopt);
    monitor->unregisterShortcut(Shortcut(50, 0));
    EXPECT_EQ(service.registrationCount(), 2);
    monitor->unregisterShortcut(Shortcut(9, option));
    EXPECT_FALSE(monitor->isShortcutRegistered(Shortcut(9, option)));
    // With no registration for the key, the service reports the press as not handled.
    EXPECT_FALSE(service.press(9, 0x800));
    monitor->unregisterAllShortcuts();
    EXPECT_FALSE(service.press(123, 0));
    processEventsFor(20);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(service.registrationCount(), 0);
}

TEST_F(MonitorTest, ForeignAndUnknownEventsAreDropped) {
    monitor->registerShortcut(Shortcut(9, option), counter());
    const quint32 id = HotKey::lastIdentifier();
    // Four events must be dropped: a foreign signature, a non-keyboard event class, no identifier
    // at all, and an identifier that was never handed out.
    service.deliver({HotKeyService::KeyboardEventClass, 5, HotKeyIdentifier{0x41424344, id}});
    service.deliver({0x6D6F7573, 5, HotKeyIdentifier{HotKey::Signature, id}});
    service.deliver({HotKeyService::KeyboardEventClass, 5, std::nullopt});
    service.deliver({HotKeyService::KeyboardEventClass, 5, HotKeyIdentifier{HotKey::Signature, id + 100}});
    processEventsFor(20);
    EXPECT_EQ(fired, 0);
    // The same event with the monitor's signature and a live identifier does fire.
    service.deliver({HotKeyService::KeyboardEventClass, 5, HotKeyIdentifier{HotKey::Signature, id}});
    processEventsFor(20);
    EXPECT_EQ(fired, 1);
}

TEST_F(MonitorTest, AnActionMayUnregisterItsOwnShortcut) {
    // The action unregisters its own shortcut while it runs.
    monitor->registerShortcut(Shortcut(53, 0), [this] {
        ++fired;
        monitor->unregisterShortcut(Shortcut(53, 0));
    });
    service.press(53, 0);
    service.press(53, 0); // a second press already queued
    processEventsFor(20);
    // Both presses were queued before events were processed, so the second action still runs after
    // the first has unregistered.
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(monitor->isShortcutRegistered(Shortcut(53, 0)));
}

TEST_F(MonitorTest, NoMonitorWithoutAnEventHandler) {
    InMemoryHotKeyService refusing;
    refusing.setHandlersRefused(true);
    // When the handler is refused, create() gives null and leaves no handler installed.
    EXPECT_EQ(ShortcutMonitor::create(refusing), nullptr);
    EXPECT_EQ(refusing.handlerCount(), 0);
    // Destroying the monitor removes the handler it installed.
    monitor.reset();
    EXPECT_EQ(service.handlerCount(), 0);
}

} // namespace
