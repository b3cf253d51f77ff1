#pragma once

#include <QDateTime>

#include <functional>

// The one source of "now" for everything that reasons about time (cleanup, hourly sync,
// entry dates), so that tests can move time without sleeping.
class Clock final {
public:
    static QDateTime now();

    // An empty function restores the system clock.
    static void setNowForTesting(std::function<QDateTime()> now);
};
