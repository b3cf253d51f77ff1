/*
 * Decides at start whether a launcher is needed, then keeps running until the application tells it
 * to leave or time runs out. optionsFrom builds the options from the environment and the command
 * line. start checks the session bus, claims the launcher name, listens for killme, starts the
 * program and arms the single-shot timer. Either onKillme, after it checks the sender, or the
 * timer then calls finish, which stops the timer, gives up the launcher name and emits finished;
 * m_finished makes finish act only once, whichever path reaches it first.
 */
#include "launcher/Launcher.h"

#include "launcher/LauncherBus.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

Launcher::Launcher(Options options, QDBusConnection bus)
    : m_options(std::move(options)), m_bus(std::move(bus)) {
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] { finish(QStringLiteral("Launcher: timed out")); });
}

Launcher::Options Launcher::optionsFrom(const QStringList& arguments) {
    Options options;
    bool ok = false;
    const int envTimeout = qEnvironmentVariableIntValue("ZERAZ_LAUNCHER_TIMEOUT_MS", &ok);
    if (ok && envTimeout >= 0) {
        options.timeoutMs = envTimeout;
    }
    options.applicationProgram = qEnvironmentVariable("ZERAZ_LAUNCHER_APP");
    // Arguments are read in pairs after the program name, and after the environment, so they win
    // over it. A flag in last position has no value and is ignored. For example "--timeout-ms
    // 5000" sets 5000, while "--timeout-ms -1" or "--timeout-ms x" keeps the earlier value.
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--timeout-ms")) {
            const int value = arguments[i + 1].toInt(&ok);
            if (ok && value >= 0) {
                options.timeoutMs = value;
            }
        } else if (arguments[i] == QLatin1String("--app")) {
            options.applicationProgram = arguments[i + 1];
        }
    }
    // When no program is named anywhere, a zeraz executable in the launcher's own directory is
    // preferred over one found on PATH. If neither exists the program stays empty, and
    // startApplication only logs.
    if (options.applicationProgram.isEmpty()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/zeraz");
        options.applicationProgram = QFileInfo(beside).isExecutable()
                                         ? beside
                                         : QStandardPaths::findExecutable(QStringLiteral("zeraz"));
    }
    return options;
}

int Launcher::start() {
    if (!m_bus.isConnected()) {
        // Without a session bus nothing can tell whether zeraz runs or ask us to quit:
        // start it and leave it to its own single-instance check.
        Log::print(QStringLiteral("Launcher: no session bus"));
        startApplication();
        return 0;
    }
    QDBusConnectionInterface* busInterface = m_bus.interface();
    // A running zeraz sent its "killme" when it started, before this launcher was there to
    // hear it: nothing is left to wait for.
    if (busInterface->isServiceRegistered(LauncherBus::applicationService()).value()) {
        Log::print(QStringLiteral("Launcher: zeraz is already running"));
        return 0;
    }
    // DontQueueService with DontAllowReplacement makes the request fail at once while another
    // process holds the name, so only one launcher waits at a time.
    const auto reply = busInterface->registerService(LauncherBus::launcherService(),
                                                     QDBusConnectionInterface::DontQueueService,
                                                     QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        Log::print(QStringLiteral("Launcher: another launcher is running"));
        return 0;
    }
    // The match is on path, interface and member with no sender filter, so any process may emit it
    // and onKillme does the sender check. It is connected before the program starts, so an early
    // killme is not missed.
    m_bus.connect(QString(), QString::fromLatin1(LauncherBus::path),
                  QString::fromLatin1(LauncherBus::interface), QString::fromLatin1(LauncherBus::killme), this,
                  SLOT(onKillme(QString)));
    startApplication();
    m_timeout.start(m_options.timeoutMs);
    // -1 tells main to enter the event loop; each path that returns 0 quits without it.
    return -1;
}

void Launcher::startApplication() {
    if (m_options.applicationProgram.isEmpty()) {
        Log::print(QStringLiteral("Launcher: zeraz not found"));
        return;
    }
    if (!QProcess::startDetached(m_options.applicationProgram, {})) {
        Log::print(QStringLiteral("Launcher: could not start ") + m_options.applicationProgram);
        return;
    }
    Log::print(QStringLiteral("Launcher: started zeraz"));
}

void Launcher::onKillme(const QString& bundleIdentifier) {
    if (bundleIdentifier != LauncherBus::applicationService()) {
        return;
    }
    // Only the application itself may send us away: the sender must be the current
    // owner of the application's bus name.
    const QString sender = message().service();
    const QString owner = m_bus.interface()->serviceOwner(LauncherBus::applicationService()).value();
    // message() is meaningful because this slot runs for an incoming D-Bus signal. When the
    // application name has no owner the owner string is empty, so no sender can match it.
    if (sender.isEmpty() || sender != owner) {
        Log::print(QStringLiteral("Launcher: ignored killme from a program that is not zeraz"));
        return;
    }
    finish(QStringLiteral("Launcher: killme received"));
}

void Launcher::finish(const QString& reason) {
    // Both the timeout and killme lead here; the flag keeps a second arrival from unregistering
    // again or emitting finished twice.
    if (m_finished) {
        return;
    }
    m_finished = true;
    m_timeout.stop();
    Log::print(reason);
    m_bus.interface()->unregisterService(LauncherBus::launcherService());
    Q_EMIT finished(0);
}
