/*
 * Answers now in UTC, from the system clock or from a test function kept in a function-local
 * static. The test function's result is converted to UTC as well, so callers get UTC either way.
 */
#include "platform/Clock.h"

namespace {
std::function<QDateTime()>& override() {
    static std::function<QDateTime()> instance;
    return instance;
}
} // namespace

QDateTime Clock::now() {
    if (override()) {
        return override()().toUTC();
    }
    return QDateTime::currentDateTimeUtc();
}

void Clock::setNowForTesting(std::function<QDateTime()> now) {
    override() = std::move(now);
}
