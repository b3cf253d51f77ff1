/*
 * Starts and queries other Wayland programs for clipboard tests. start launches a program with
 * WAYLAND_DISPLAY pointed at the test compositor and keeps it in m_processes, which the destructor
 * kills. wlCopy and owner build on start. wlPaste runs a short-lived wl-paste of its own and only
 * reports what it printed.
 */
#include "WaylandTestTools.h"

#include "TestSupport.h"

#include <QStandardPaths>

WaylandTestTools::~WaylandTestTools() {
    for (const auto& process : m_processes) {
        if (process->state() != QProcess::NotRunning) {
            process->kill(); // by PID: the QProcess we started
            process->waitForFinished(2000);
        }
    }
}

QByteArray WaylandTestTools::display() {
    return qgetenv("ZERAZ_TEST_WAYLAND_DISPLAY");
}

QString WaylandTestTools::missing() {
    if (display().isEmpty()) {
        return QStringLiteral(
            "no Wayland compositor in the test session (run through scripts/test-env.sh with sway "
            "installed)");
    }
    for (const char* tool : {"wl-copy", "wl-paste"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            return QStringLiteral("%1 is not installed (package wl-clipboard)").arg(QLatin1String(tool));
        }
    }
    return {};
}

QProcessEnvironment WaylandTestTools::environment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLocal8Bit(display()));
    return environment;
}

QString WaylandTestTools::ownerProgram() {
    return QStringLiteral(ZERAZ_TEST_WAYLAND_OWNER);
}

QProcess* WaylandTestTools::start(const QString& program, const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    process->start(program, arguments);
    // A program that does not start within five seconds is not kept: the unique_ptr deletes it on
    // return and the caller gets nullptr.
    if (!process->waitForStarted(5000)) {
        return nullptr;
    }
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

QProcess* WaylandTestTools::wlCopy(const QByteArray& text, const QString& type) {
    QStringList arguments{QStringLiteral("--foreground")};
    if (!type.isEmpty()) {
        arguments << QStringLiteral("--type") << type;
    }
    QProcess* process = start(QStringLiteral("wl-copy"), arguments);
    if (process != nullptr) {
        process->write(text);
        // Closing stdin gives wl-copy the end of its input, so it copies exactly these bytes.
        // --foreground keeps it running, and tracked here, while it serves them.
        process->closeWriteChannel();
    }
    return process;
}

QProcess* WaylandTestTools::owner(const QStringList& arguments) {
    QProcess* process = start(ownerProgram(), arguments);
    if (process == nullptr) {
        return nullptr;
    }
    QByteArray said;
    const bool isReady = waitUntil(
        [&] {
            // Output is accumulated because "ready" may arrive split across reads. An exit ends
            // the wait early instead of waiting out the ten seconds.
            said += process->readAllStandardOutput();
            return said.contains("ready") || process->state() == QProcess::NotRunning;
        },
        10000);
    // A helper that has exited, even after printing ready, yields nullptr. It stays in m_processes
    // either way.
    return isReady && process->state() == QProcess::Running ? process : nullptr;
}

std::optional<QByteArray> WaylandTestTools::wlPaste(const QString& type) {
    QProcess process;
    process.setProcessEnvironment(environment());
    QStringList arguments{QStringLiteral("--no-newline")};
    if (!type.isEmpty()) {
        arguments << QStringLiteral("--type") << type;
    }
    process.start(QStringLiteral("wl-paste"), arguments);
    QByteArray output;
    const bool finished = waitUntil(
        [&] {
            output += process.readAllStandardOutput();
            return process.state() == QProcess::NotRunning;
        },
        10000);
    // This picks up bytes that arrived between the last poll and the exit. A timeout kills
    // wl-paste, and an abnormal or nonzero exit gives none rather than empty output.
    output += process.readAllStandardOutput();
    if (!finished) {
        process.kill();
        process.waitForFinished(2000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return std::nullopt;
    }
    return output;
}
