/*
 * Turns two D-Bus signals into one sleep and wake pair. logind's PrepareForSleep and the screen
 * saver's ActiveChanged each update their own flag. update() emits only when the combined state,
 * either flag set, flips. Both constructors only wire the signals. A bus that is not connected is
 * skipped, so no events ever arrive from it.
 */
#include "platform/linux/DBusSessionEvents.h"

namespace {
const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");
// Desktops publish the screen saver under either path.
const QString kScreenSaverPaths[] = {QStringLiteral("/org/freedesktop/ScreenSaver"),
                                     QStringLiteral("/ScreenSaver")};
} // namespace

DBusSessionEvents::DBusSessionEvents(QObject* parent) : SessionEvents(parent) {
    connectBuses(QDBusConnection::systemBus(), QDBusConnection::sessionBus());
}

DBusSessionEvents::DBusSessionEvents(const QDBusConnection& systemBus, const QDBusConnection& sessionBus,
                                     QObject* parent)
    : SessionEvents(parent) {
    connectBuses(systemBus, sessionBus);
}

// Signals are accepted only from the owner of the well-known name, so another program on
// the bus cannot switch copy detection off by pretending to be logind.
void DBusSessionEvents::connectBuses(QDBusConnection systemBus, QDBusConnection sessionBus) {
    if (systemBus.isConnected()) {
        systemBus.connect(kLogindService, kLogindPath, kLogindInterface, QStringLiteral("PrepareForSleep"),
                          this, SLOT(prepareForSleep(bool)));
    }
    if (sessionBus.isConnected()) {
        for (const QString& path : kScreenSaverPaths) {
            sessionBus.connect(kScreenSaverService, path, kScreenSaverInterface,
                               QStringLiteral("ActiveChanged"), this, SLOT(screenSaverActiveChanged(bool)));
        }
    }
}

// Passes the current screen-saver flag unchanged, so only the suspend flag moves.
void DBusSessionEvents::prepareForSleep(bool start) {
    update(start, m_screenSaverActive);
}

void DBusSessionEvents::screenSaverActiveChanged(bool active) {
    update(m_suspended, active);
}

// Only transitions are signalled. For example, suspend starting while the screen saver is active
// leaves asleep true before and after, so no second screensDidSleep is sent. Resuming then emits
// no wake until the screen saver also turns off.
void DBusSessionEvents::update(bool suspended, bool screenSaverActive) {
    const bool wasAsleep = m_suspended || m_screenSaverActive;
    m_suspended = suspended;
    m_screenSaverActive = screenSaverActive;
    const bool asleep = m_suspended || m_screenSaverActive;
    if (asleep && !wasAsleep) {
        Q_EMIT screensDidSleep();
    } else if (!asleep && wasAsleep) {
        Q_EMIT screensDidWake();
    }
}
