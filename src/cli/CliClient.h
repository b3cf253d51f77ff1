#pragma once

#include "cli/CommandLine.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QString>

#include <optional>
#include <variant>

class QDBusMessage;
class QIODevice;

// Carries out a command of the command line by calling the running zeraz over the session
// bus, prints the answer and tells the exit status: 0 done, 1 refused (usage error, wrong
// row, unusable text), 2 no zeraz is running.
class CliClient final {
public:
    enum ExitStatus { Done = 0, Refused = 1, NotRunning = 2 };

    CliClient(QDBusConnection bus, QIODevice& out, QIODevice& err);

    // `standardInput` is read only for `add -`. NotRunning comes without a message for show
    // and toggle, which start zeraz instead.
    int run(const CommandLineRequest& request, int standardInput = 0);

    // The text of `bytes` if it is text: UTF-8 without NUL bytes.
    static std::variant<QString, QString> decodeText(const QByteArray& bytes);
    // Reads all of `fd`, but stops once it holds more than `maxBytes` (which is then an error).
    static std::optional<QByteArray> readAtMost(int fd, qsizetype maxBytes, QString* error);

private:
    int call(const QString& method, const QVariantList& arguments, QDBusMessage* reply,
             bool quietIfNotRunning);
    void print(const QByteArray& bytes);
    int fail(const QString& message, int status);

    QDBusConnection m_bus;
    QIODevice& m_out;
    QIODevice& m_err;
};
