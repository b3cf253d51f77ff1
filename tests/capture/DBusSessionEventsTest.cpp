/*
 * Tests DBusSessionEvents against signals sent over the bus named by DBUS_SYSTEM_BUS_ADDRESS.
 * Three named connections share that bus. Listener serves as both buses of the object under test,
 * the logind connection owns the login1 and ScreenSaver names, and impostor owns neither. The
 * tests expect screensDidSleep once when suspend or the screen saver starts, and screensDidWake
 * only once both have ended. Signals from a sender that does not own the name must be ignored.
 */
#include "platform/linux/DBusSessionEvents.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A stand-in logind on the stand-in system bus (scripts/test-env.sh) and a stand-in
// screen saver on a second connection to the same bus, serving as the session bus.
struct DBusSessionEventsTest : ::testing::Test {
    // When this is empty, SetUp skips the test instead of failing it.
    QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    QDBusConnection listener = QDBusConnection::connectToBus(address, QStringLiteral("listener"));
    QDBusConnection logind = QDBusConnection::connectToBus(address, QStringLiteral("logind"));
    QDBusConnection impostor = QDBusConnection::connectToBus(address, QStringLiteral("impostor"));

    // Qt keeps named connections until disconnectFromBus, so each test must disconnect all three,
    // or the next one would reuse the same connections.
    ~DBusSessionEventsTest() override {
        for (const char* name : {"listener", "logind", "impostor"}) {
            QDBusConnection::disconnectFromBus(QLatin1String(name));
        }
    }

    void SetUp() override {
        if (address.isEmpty() || !listener.isConnected()) {
            GTEST_SKIP() << "no stand-in system bus: run through scripts/test-env.sh";
        }
        // The logind connection owns both names, so its signals pass the sender check, while
        // identical signals from impostor do not.
        ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
        ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    }
    void TearDown() override {
        if (logind.isConnected()) {
            // Releases the names so the next test's connection can claim them.
            logind.unregisterService(QStringLiteral("org.freedesktop.login1"));
            logind.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
        }
    }

    // Sends a broadcast signal with no destination, carrying one boolean argument.
    static void emitSignal(QDBusConnection& from, const char* path, const char* interface, const char* name,
                           bool value) {
        QDBusMessage message =
            QDBusMessage::createSignal(QLatin1String(path), QLatin1String(interface), QLatin1String(name));
        message << value;
        from.send(message);
    }
    static void prepareForSleep(QDBusConnection& from, bool start) {
        emitSignal(from, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                   start);
    }
    static void screenSaver(QDBusConnection& from, bool active) {
        emitSignal(from, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
                   active);
    }
};

TEST_F(DBusSessionEventsTest, SuspendAndScreenSaverSleepAndWakeOnce) {
    DBusSessionEvents events(listener, listener);
    QSignalSpy sleeps(&events, &SessionEvents::screensDidSleep);
    QSignalSpy wakes(&events, &SessionEvents::screensDidWake);
    // Gives the object time to finish subscribing before any signal is sent.
    processEventsFor(100);

    prepareForSleep(logind, true);
    ASSERT_TRUE(waitUntil([&] { return sleeps.count() == 1; }));
    // The screen saver starting while already asleep must not emit a second sleep. Resuming must
    // not wake while the screen saver still runs.
    screenSaver(logind, true);      // already asleep
    prepareForSleep(logind, false); // the screen saver still runs
    processEventsFor(200);
    EXPECT_EQ(wakes.count(), 0);
    // Only now have both causes ended, so the single wake comes here.
    screenSaver(logind, false);
    ASSERT_TRUE(waitUntil([&] { return wakes.count() == 1; }));
    EXPECT_EQ(sleeps.count(), 1);
}

TEST_F(DBusSessionEventsTest, SignalsFromOtherSendersAreIgnored) {
    DBusSessionEvents events(listener, listener);
    QSignalSpy sleeps(&events, &SessionEvents::screensDidSleep);
    QSignalSpy wakes(&events, &SessionEvents::screensDidWake);
    processEventsFor(100);
    prepareForSleep(impostor, true);
    screenSaver(impostor, true);
    processEventsFor(200);
    EXPECT_EQ(sleeps.count(), 0);
    // Had the impostor's screen saver counted, the screens would not wake here.
    prepareForSleep(logind, true);
    // A logind suspend and resume gives one sleep and one wake, which holds only if the impostor's
    // active screen saver was never recorded.
    prepareForSleep(logind, false);
    EXPECT_TRUE(waitUntil([&] { return wakes.count() == 1; }));
    EXPECT_EQ(sleeps.count(), 1);
}

TEST(DBusSessionEventsWithoutBusTest, NothingFailsWithoutABus) {
    // The path cannot exist, so the connection never connects; building the object must still
    // succeed and emit nothing.
    QDBusConnection none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
    DBusSessionEvents events(none, none);
    QSignalSpy sleeps(&events, &SessionEvents::screensDidSleep);
    processEventsFor(50);
    EXPECT_EQ(sleeps.count(), 0);
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

} // namespace
