#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// Diagnostic lines on standard output. Every line of the system goes through here so
// that tests can capture them and so that nothing else writes to stdout by accident.
// Never pass clipboard contents, PINs, passwords or credentials to it.
class Log final {
public:
    using Sink = std::function<void(const QString&)>;

    static void print(const QString& line);

    // The standard text form of a date in log lines: "2024-01-31 17:05:00 +0000" (UTC).
    static QString date(const QDateTime& dateTime);

    // Routes every line to `sink` instead of stdout; an empty sink restores stdout.
    static void setSinkForTesting(Sink sink);
};
