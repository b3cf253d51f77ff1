/*
 * Turns a parsed command into one call on the session bus and prints its reply. run builds the
 * argument list for the command, reading and checking standard input first for `add -`. call then
 * sends it to the service method named after the command with its first letter raised, and run
 * prints the reply's first argument in the command's format. Every failure is written to the error
 * device by fail as "zeraz: message", and the status fail returns becomes the exit status.
 */
#include "cli/CliClient.h"

#include "cli/CliOutput.h"
#include "cli/CommandBus.h"
#include "cli/HistoryCommands.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QIODevice>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Each bus call may wait up to a minute for its answer; CommandBus::call repeats calls while zeraz
// starts, each with this timeout.
constexpr int callTimeoutMs = 60000;

// e.g. "list" becomes "List", the name of the service's method.
QString capitalized(const QString& command) {
    return command.left(1).toUpper() + command.mid(1);
}

// The bus replies with these when no program owns the service's name, which with auto-start off
// means zeraz is not running.
bool meansNotRunning(const QString& errorName) {
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

// Whole megabytes, rounded down: 5242881 bytes print as 5.
QString megabytes(qsizetype bytes) {
    return QString::number(bytes / (1024 * 1024));
}

} // namespace

CliClient::CliClient(QDBusConnection bus, QIODevice& out, QIODevice& err)
    : m_bus(std::move(bus)), m_out(out), m_err(err) {
    // Registered so that qdbus_cast can read the lists of dictionaries that list and search
    // return.
    qDBusRegisterMetaType<QList<QVariantMap>>();
}

std::variant<QString, QString> CliClient::decodeText(const QByteArray& bytes) {
    // A NUL byte is refused before decoding, since it is valid UTF-8 and would otherwise pass.
    if (bytes.contains('\0')) {
        return std::variant<QString, QString>(std::in_place_index<1>,
                                              QStringLiteral("it holds binary data, not text"));
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // Any invalid byte sequence sets hasError, which becomes the refusal below.
    if (decoder.hasError()) {
        return std::variant<QString, QString>(std::in_place_index<1>, QStringLiteral("it is not UTF-8 text"));
    }
    return std::variant<QString, QString>(std::in_place_index<0>, std::move(text));
}

std::optional<QByteArray> CliClient::readAtMost(int fd, qsizetype maxBytes, QString* error) {
    QByteArray bytes;
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // End of input: whatever has been read, possibly nothing, is the result.
        if (got == 0) {
            return bytes;
        }
        if (got < 0) {
            // A read interrupted by a signal is simply retried.
            if (errno == EINTR) {
                continue;
            }
            *error = QStringLiteral("cannot read it (%1)").arg(QString::fromLocal8Bit(strerror(errno)));
            return std::nullopt;
        }
        // Checked before appending, so the result never holds more than maxBytes; exactly maxBytes
        // is still accepted.
        if (bytes.size() + got > maxBytes) {
            *error = QStringLiteral("it is larger than %1 MB").arg(megabytes(maxBytes));
            return std::nullopt;
        }
        bytes.append(buffer, got);
    }
}

int CliClient::run(const CommandLineRequest& request, int standardInput) {
    const QString& command = request.command;
    // Passed to call as quietIfNotRunning.
    const bool startsZeraz = command == QLatin1String("show") || command == QLatin1String("toggle");
    // Commands not named below (show, hide, toggle, pause, resume) are sent with no arguments.
    QVariantList arguments;
    if (command == QLatin1String("list")) {
        arguments = {request.category, request.limit};
    } else if (command == QLatin1String("get") || command == QLatin1String("copy") ||
               command == QLatin1String("delete")) {
        arguments = {request.category, request.index};
    } else if (command == QLatin1String("search")) {
        arguments = {request.text, request.limit};
    } else if (command == QLatin1String("count")) {
        arguments = {request.category};
    } else if (command == QLatin1String("add")) {
        QString text = request.text;
        // Standard input replaces the text only for `add -`; a read error or undecodable bytes
        // leave problem set, and nothing is sent.
        if (request.textFromStandardInput) {
            QString problem;
            const std::optional<QByteArray> bytes =
                readAtMost(standardInput, HistoryCommands::maxTextBytes, &problem);
            if (bytes) {
                auto decoded = decodeText(*bytes);
                if (decoded.index() == 1) {
                    problem = std::get<1>(decoded);
                } else {
                    text = std::get<0>(std::move(decoded));
                }
            }
            if (!problem.isEmpty()) {
                return fail(QStringLiteral("standard input was not added: ") + problem, Refused);
            }
            // An empty standard input is refused here, since the parser only checks texts given as
            // arguments.
            if (text.isEmpty()) {
                return fail(QStringLiteral("standard input was empty: nothing was added"), Refused);
            }
        }
        arguments = {text};
    }

    QDBusMessage reply;
    const int status = call(capitalized(command), arguments, &reply, startsZeraz);
    // call has already written any message; its status is passed on as the exit status.
    if (status != Done) {
        return status;
    }
    // Commands other than list, search, get and count print nothing on success.
    const QVariant first = reply.arguments().value(0);
    if (command == QLatin1String("list") || command == QLatin1String("search")) {
        const auto entries = qdbus_cast<QList<QVariantMap>>(first);
        // Search rows carry their category, since results come from several categories.
        print(request.json ? CliOutput::jsonArray(entries)
                           : CliOutput::lines(entries, command == QLatin1String("search")));
    } else if (command == QLatin1String("get")) {
        const auto entry = qdbus_cast<QVariantMap>(first);
        // The text exactly as it was copied, so that it can be piped on unchanged.
        print(request.json ? CliOutput::jsonObject(entry) + '\n'
                           : entry.value(QStringLiteral("text")).toString().toUtf8());
    } else if (command == QLatin1String("count")) {
        // Printed as a number and a newline so that scripts can read it directly.
        print(QByteArray::number(first.toInt()) + '\n');
    }
    return Done;
}

int CliClient::call(const QString& method, const QVariantList& arguments, QDBusMessage* reply,
                    bool quietIfNotRunning) {
    if (!m_bus.isConnected()) {
        return quietIfNotRunning
                   ? NotRunning
                   : fail(QStringLiteral("zeraz is not running (there is no session bus)"), NotRunning);
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(CommandBus::service(), QString::fromLatin1(CommandBus::path),
                                       QString::fromLatin1(CommandBus::interface), method);
    // Only a zeraz the user started answers; the bus never starts one.
    message.setAutoStartService(false);
    message.setArguments(arguments);
    *reply = CommandBus::call(m_bus, message, callTimeoutMs);
    if (reply->type() != QDBusMessage::ErrorMessage) {
        return Done;
    }
    if (meansNotRunning(reply->errorName())) {
        return quietIfNotRunning
                   ? NotRunning
                   : fail(QStringLiteral("zeraz is not running (start it with: zeraz)"), NotRunning);
    }
    return fail(reply->errorMessage().isEmpty() ? reply->errorName() : reply->errorMessage(), Refused);
}

void CliClient::print(const QByteArray& bytes) {
    m_out.write(bytes);
}

int CliClient::fail(const QString& message, int status) {
    m_err.write(QStringLiteral("zeraz: %1\n").arg(message).toUtf8());
    return status;
}
