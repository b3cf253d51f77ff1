/*
 * A command-line prompt that reads the cloud password from the terminal with echo off and hands it
 * to the credential store, reporting the outcome as text and as an exit status. The account's user
 * and server are read from the user defaults only to show them in the prompt. When either is
 * missing, a hint names the keys and the settings file, and the prompt still goes ahead with a
 * placeholder.
 */
#include "sync/CloudPasswordPrompt.h"

#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "sync/CloudCredentialStore.h"
#include "sync/VLCloudKitAccount.h"

#include <QByteArray>
#include <QString>

#include <termios.h>
#include <unistd.h>

namespace {

// Reads one line; with a terminal on `in`, echo is off while the user types.
QByteArray readSecretLine(std::FILE* in, std::FILE* out) {
    const int fd = fileno(in);
    termios saved{};
    const bool terminal = isatty(fd) == 1 && tcgetattr(fd, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL keeps the newline echoed, so the next message starts on its own line.
        quiet.c_lflag |= tcflag_t(ECHONL);
        // TCSAFLUSH also drops any input typed before the prompt appeared.
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) {
        line.append(char(c));
    }
    if (terminal) {
        tcsetattr(fd, TCSAFLUSH, &saved);
    }
    // A line ended by CR LF leaves the CR behind after the loop.
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    std::fflush(out);
    return line;
}

void say(std::FILE* out, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    std::fflush(out);
}

} // namespace

int CloudPasswordPrompt::run(CloudCredentialStore& credentials, UserDefaults& userDefaults, std::FILE* in,
                             std::FILE* out) {
    const QString user = userDefaults.object(VLCloudKitAccount::userKey).toString();
    const QString server = userDefaults.object(VLCloudKitAccount::serverURLKey).toString();
    if (user.isEmpty() || server.isEmpty()) {
        say(out,
            QStringLiteral("Set %1 and %2 in %3 first.\n")
                .arg(VLCloudKitAccount::serverURLKey, VLCloudKitAccount::userKey, userDefaults.filePath()));
    }
    say(out, QStringLiteral("Cloud password for %1 at %2: ")
                 .arg(user.isEmpty() ? QStringLiteral("(no user)") : user,
                      server.isEmpty() ? QStringLiteral("(no server)") : server));
    QByteArray secret = readSecretLine(in, out);
    // Empty covers both a bare Enter and end of input; nothing is written to the store.
    if (secret.isEmpty()) {
        say(out, QStringLiteral("No password entered; nothing changed.\n"));
        return 1;
    }
    const bool stored = credentials.setPassword(QString::fromUtf8(secret));
    // The raw bytes are cleared once they have been converted.
    secret.fill('\0');
    if (!stored) {
        say(out, QStringLiteral(
                     "The password could not be stored: no Secret Service is available or it refused.\n"));
        return 1;
    }
    say(out, QStringLiteral("The cloud password is stored in the Secret Service.\n"));
    return 0;
}
