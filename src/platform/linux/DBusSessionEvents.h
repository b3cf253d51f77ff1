#pragma once

#include "platform/SessionEvents.h"

#include <QDBusConnection>

// Sleep and wake from the desktop: logind's PrepareForSleep on the system bus (suspend,
// hibernate) and the session screen saver's ActiveChanged on the session bus (blanking,
// locking). Sources are combined: the screens sleep while any source says so and wake
// when none does. Without a bus nothing is reported and nothing fails.
class DBusSessionEvents final : public SessionEvents {
    Q_OBJECT
public:
    explicit DBusSessionEvents(QObject* parent = nullptr);
    // For tests: listen on the given buses instead of the process's system and session bus.
    DBusSessionEvents(const QDBusConnection& systemBus, const QDBusConnection& sessionBus,
                      QObject* parent = nullptr);

private Q_SLOTS:
    void prepareForSleep(bool start);
    void screenSaverActiveChanged(bool active);

private:
    void connectBuses(QDBusConnection systemBus, QDBusConnection sessionBus);
    void update(bool suspended, bool screenSaverActive);

    bool m_suspended = false;
    bool m_screenSaverActive = false;
};
