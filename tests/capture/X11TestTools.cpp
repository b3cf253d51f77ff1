/*
 * Starts helper programs under the test's X server and waits for each one with the event loop
 * running, so this process can keep answering clipboard requests in the meantime. Long-lived
 * helpers (the xclip clipboard owner and the owner helper) go through start(), which keeps every
 * started QProcess in m_processes. The destructor kills whichever of them are still running. The
 * one-shot xdotool and xclip reads use local QProcess objects and are killed on their own timeout.
 */
#include "X11TestTools.h"

#include "TestSupport.h"

#include <QCoreApplication>

// Each helper that is still running is killed and given up to 2 s to end. Helpers that already
// exited are skipped.
X11TestTools::~X11TestTools() {
    for (const auto& process : m_processes) {
        if (process->state() != QProcess::NotRunning) {
            process->kill(); // by PID: the QProcess we started
            process->waitForFinished(2000);
        }
    }
}

QString X11TestTools::ownerProgram() {
    return QStringLiteral(ZERAZ_TEST_CLIPBOARD_OWNER);
}

// Returns nullptr if the program has not started within 5 s. In that case the unique_ptr frees the
// QProcess and nothing is kept. The pointer returned on success stays valid for this object's
// lifetime, because the vector owns the QProcess through a unique_ptr and growing the vector moves
// only the pointer.
QProcess* X11TestTools::start(const QString& program, const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(program, arguments);
    if (!process->waitForStarted(5000)) {
        return nullptr;
    }
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

QProcess* X11TestTools::xclip(const QByteArray& contents, const QString& type) {
    QStringList arguments{QStringLiteral("-quiet"), QStringLiteral("-selection"),
                          QStringLiteral("clipboard")};
    if (!type.isEmpty()) {
        arguments << QStringLiteral("-t") << type;
    }
    QProcess* process = start(QStringLiteral("xclip"), arguments);
    if (process == nullptr) {
        return nullptr;
    }
    process->write(contents);
    // Closing stdin gives xclip end of input, so it stops reading the contents and goes on to take
    // the selection.
    process->closeWriteChannel();
    // xclip -quiet says "Waiting for selection requests" once it owns the selection.
    QByteArray said;
    const bool owns = waitUntil(
        [&] {
            // Output is appended to what came before, because the marker may arrive split across
            // several reads.
            said += process->readAllStandardError() + process->readAllStandardOutput();
            // Stopping as soon as xclip exits avoids waiting the full 10 s when it fails. The
            // state check below then turns that case into nullptr.
            return said.contains("Waiting for selection requests") ||
                   process->state() == QProcess::NotRunning;
        },
        10000);
    return owns && process->state() == QProcess::Running ? process : nullptr;
}

QProcess* X11TestTools::owner(const QStringList& arguments) {
    QProcess* process = start(ownerProgram(), arguments);
    if (process == nullptr) {
        return nullptr;
    }
    QByteArray said;
    const bool isReady = waitUntil(
        [&] {
            // Only stdout is read here, unlike xclip, whose marker may appear on either channel.
            said += process->readAllStandardOutput();
            return said.contains("ready") || process->state() == QProcess::NotRunning;
        },
        10000);
    return isReady && process->state() == QProcess::Running ? process : nullptr;
}

// Both wait with the event loop running: this process may own the clipboard and has to
// answer the other program's requests meanwhile.
bool X11TestTools::xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    const bool finished = waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000);
    if (!finished) {
        process.kill();
        process.waitForFinished(2000);
    }
    // A timeout or a nonzero exit status both report false.
    return finished && process.exitCode() == 0;
}

QByteArray X11TestTools::readClipboard(const QString& type) {
    QProcess process;
    process.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                            QStringLiteral("clipboard"), QStringLiteral("-t"), type});
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000)) {
        process.kill();
        process.waitForFinished(2000);
    }
    // Whatever xclip printed is returned even if it failed or was killed, so a failure reads the
    // same as an empty clipboard.
    return process.readAllStandardOutput();
}
