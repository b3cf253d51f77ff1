#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QTimer>

// The login-item launcher. When the application's bus name is already owned it quits at
// once; otherwise it owns the launcher name on the session bus, starts the application and
// quits when the application sends "killme" with its bundle identifier, or when `timeoutMs`
// has passed.
class Launcher final : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    struct Options {
        QString applicationProgram; // the program to start
        int timeoutMs = 30000;
    };

    Launcher(Options options, QDBusConnection bus);

    // Returns the exit code to use when the launcher cannot run at all (no bus, name
    // taken), or -1 when it runs and will quit through `finished`.
    int start();

    // Reads --app PATH / --timeout-ms N, then ZERAZ_LAUNCHER_APP / ZERAZ_LAUNCHER_TIMEOUT_MS;
    // the default program is zeraz beside the launcher.
    static Options optionsFrom(const QStringList& arguments);

Q_SIGNALS:
    void finished(int exitCode);

private Q_SLOTS:
    void onKillme(const QString& bundleIdentifier);

private:
    void startApplication();
    void finish(const QString& reason);

    Options m_options;
    QDBusConnection m_bus;
    QTimer m_timeout;
    bool m_finished = false;
};
