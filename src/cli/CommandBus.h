#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

// Where the running zeraz answers the command line on the session bus. The service is the
// application's own bus name (its bundle identifier); object path and interface are fixed.
namespace CommandBus {
QString service();
inline constexpr const char* path = "/io/github/zeraz";
inline constexpr const char* interface = "io.github.zeraz";

// Errors the service replies with; each carries a message meant for the user.
inline constexpr const char* invalidArgumentError = "io.github.zeraz.Error.InvalidArgument";
inline constexpr const char* noSuchEntryError = "io.github.zeraz.Error.NoSuchEntry";
inline constexpr const char* invalidTextError = "io.github.zeraz.Error.InvalidText";
inline constexpr const char* unavailableError = "io.github.zeraz.Error.Unavailable";
// Sends `message` and waits for the answer. A zeraz that has just started owns its name a
// moment before it answers at its path: that is waited out, for up to `startupMs`.
QDBusMessage call(QDBusConnection& bus, const QDBusMessage& message, int timeoutMs, int startupMs = 5000);
} // namespace CommandBus
