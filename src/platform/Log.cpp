/*
 * Writes log lines either to a test sink or to stdout, and formats dates for those lines. The sink
 * is a function-local static that is replaced by setSinkForTesting.
 */
#include "platform/Log.h"

#include <cstdio>

namespace {
Log::Sink& sink() {
    static Log::Sink instance;
    return instance;
}
} // namespace

void Log::print(const QString& line) {
    if (sink()) {
        sink()(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    // The explicit byte count writes the UTF-8 exactly. Flushing after each line makes it appear
    // at once, even when stdout is a pipe.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString Log::date(const QDateTime& dateTime) {
    if (!dateTime.isValid()) {
        return QStringLiteral("(null)");
    }
    // For example, 18:05 at UTC+1 becomes "2024-01-31 17:05:00 +0000".
    return dateTime.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

void Log::setSinkForTesting(Sink newSink) {
    sink() = std::move(newSink);
}
