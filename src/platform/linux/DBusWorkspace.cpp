/*
 * Answers workspace queries over the session bus. A program counts as running when its identifier
 * is a registered bus name. A notification is broadcast as a signal that carries the object
 * string.
 */
#include "platform/linux/DBusWorkspace.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

bool DBusWorkspace::isApplicationRunning(const QString& bundleIdentifier) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return false;
    }
    const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(bundleIdentifier);
    // A failed or missing reply counts as not running.
    return reply.isValid() && reply.value();
}

void DBusWorkspace::postDistributedNotification(const QString& name, const QString& object) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(notificationPath),
                                                     QLatin1String(notificationInterface), name);
    signal << object;
    bus.send(signal);
}
