/*
 * Opens its own session-bus connection under a fixed connection name, so a test can point it at a
 * private bus address. registered() is true only when both the name claim and the signal
 * subscription succeeded, and received() lists the bundle identifiers from the killme signals in
 * the order they arrived.
 */
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

// Plays the login-item launcher on a session bus: owns "io.github.zeraz.launcher" and
// records the "killme" notifications it receives.
class LauncherStandIn final : public QObject {
    Q_OBJECT
public:
    explicit LauncherStandIn(const QString& busAddress)
        : m_bus(QDBusConnection::connectToBus(busAddress, QStringLiteral("launcher-stand-in"))) {
        // The && short-circuits, so if the name cannot be taken no subscription is made. The empty
        // service string accepts the signal from any sender.
        m_registered = m_bus.registerService(QStringLiteral("io.github.zeraz.launcher")) &&
                       m_bus.connect(QString(), QStringLiteral("/io/github/zeraz/Launcher"),
                                     QStringLiteral("io.github.zeraz.Launcher"), QStringLiteral("killme"),
                                     this, SLOT(killme(QString)));
    }
    // Drops the connection by the same name it was opened with.
    ~LauncherStandIn() override { QDBusConnection::disconnectFromBus(QStringLiteral("launcher-stand-in")); }

    bool registered() const { return m_registered; }
    const QStringList& received() const { return m_received; }

private Q_SLOTS:
    void killme(const QString& bundleIdentifier) { m_received.append(bundleIdentifier); }

private:
    QDBusConnection m_bus;
    bool m_registered = false;
    QStringList m_received;
};
