/*
 * Names the service and sends command calls, retrying while a freshly started zeraz owns its name
 * but does not yet answer at its path.
 */
#include "cli/CommandBus.h"

#include "config/BuildConfig.h"

#include <QElapsedTimer>
#include <QThread>

QString CommandBus::service() {
    return QString::fromLatin1(BuildConfig::BundleIdentifier);
}

QDBusMessage CommandBus::call(QDBusConnection& bus, const QDBusMessage& message, int timeoutMs,
                              int startupMs) {
    QElapsedTimer waited;
    waited.start();
    while (true) {
        QDBusMessage reply = bus.call(message, QDBus::Block, timeoutMs);
        // Retried every 50 ms; elapsed time is checked after each call, so waiting can exceed
        // startupMs by one call's duration.
        const bool starting = reply.type() == QDBusMessage::ErrorMessage &&
                              reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownObject");
        if (!starting || waited.elapsed() >= startupMs) {
            return reply;
        }
        QThread::msleep(50);
    }
}
