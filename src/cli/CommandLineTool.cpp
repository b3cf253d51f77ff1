/*
 * Runs the `zeraz` command line before any tray application exists. Help, version and usage errors
 * are written straight to stdout or stderr, and commands go to a CliClient over the session bus.
 * When a show or toggle finds no running zeraz, the process replaces itself with the same
 * executable plus the option that shows the popup at start. The caller's process then becomes the
 * application.
 */
#include "cli/CommandLineTool.h"

#include "cli/CliClient.h"
#include "cli/CommandBus.h"
#include "config/BuildConfig.h"
#include "platform/InstallPaths.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Encodes as UTF-8 and flushes at once, so the text reaches the terminal even if the process is
// replaced or ends right after.
void write(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// Becomes the tray application with its popup shown: the same program, started anew.
int startApplicationShowingPopup(char** argv) {
    char* const arguments[] = {argv[0], const_cast<char*>(CommandLine::showPopupAtStartOption), nullptr};
    // execv throws away the process image together with its stdio buffers, so anything still
    // buffered must be written out first.
    std::fflush(nullptr);
    ::execv("/proc/self/exe", arguments);
    // Only reached when execv failed, and errno still holds its reason.
    write(stderr,
          QStringLiteral("zeraz: cannot start zeraz (%1)\n").arg(QString::fromLocal8Bit(strerror(errno))));
    return CliClient::Refused;
}

} // namespace

QStringList CommandLineTool::arguments(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i) {
        list.append(QString::fromLocal8Bit(argv[i]));
    }
    return list;
}

std::optional<int> CommandLineTool::run(int argc, char** argv, const CommandLineRequest& request) {
    using Kind = CommandLineRequest::Kind;
    switch (request.kind) {
    case Kind::StartApplication:
    case Kind::SetCloudPassword:
        return std::nullopt;
    case Kind::Help:
        write(stdout, CommandLine::usage(InstallPaths::documentationDirectory()));
        return CliClient::Done;
    case Kind::Version:
        write(stdout, QStringLiteral("zeraz %1\n").arg(QString::fromLatin1(BuildConfig::AppVersion)));
        return CliClient::Done;
    case Kind::UsageError:
        write(stderr,
              QStringLiteral("zeraz: %1\nTry \"zeraz --help\" for more information.\n").arg(request.error));
        return CliClient::Refused;
    case Kind::Command:
        break;
    }
    int status = CliClient::Refused;
    {
        // The application, the two files and the client live in this block, so they are all
        // destroyed before any execv below.
        QCoreApplication application(argc, argv);
        QFile out;
        QFile err;
        out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
        err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
        CliClient client(QDBusConnection::sessionBus(), out, err);
        status = client.run(request, STDIN_FILENO);
    }
    const bool startsApplication =
        request.command == QLatin1String("show") || request.command == QLatin1String("toggle");
    if (status == CliClient::NotRunning && startsApplication) {
        return startApplicationShowingPopup(argv);
    }
    return status;
}

bool CommandLineTool::showRunningApplication() {
    QDBusMessage message =
        QDBusMessage::createMethodCall(CommandBus::service(), QString::fromLatin1(CommandBus::path),
                                       QString::fromLatin1(CommandBus::interface), QStringLiteral("Show"));
    message.setAutoStartService(false);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Any answer other than a normal reply counts as false.
    return CommandBus::call(bus, message, -1).type() == QDBusMessage::ReplyMessage;
}
