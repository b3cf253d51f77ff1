/*
 * Isolates each test and lets it wait on the event loop. The constructor saves the XDG data and
 * config variables, redirects them into its temporary folder, points the standard settings at a
 * file there and captures log lines, and the destructor undoes all of it. waitUntil and
 * processEventsFor spin the Qt event loop in short slices, so signals, timers and child-process
 * output are handled while a test waits.
 */
#include "TestSupport.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QEventLoop>

TestEnvironment::TestEnvironment()
    : m_oldData(qgetenv("XDG_DATA_HOME")), m_oldConfig(qgetenv("XDG_CONFIG_HOME")) {
    QDir().mkpath(dataHome());
    QDir().mkpath(configHome());
    qputenv("XDG_DATA_HOME", dataHome().toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
    UserDefaults::resetStandardForTesting(configHome() + QStringLiteral("/zeraz-test.conf"));
    Log::setSinkForTesting([this](const QString& line) { m_logLines.append(line); });
}

TestEnvironment::~TestEnvironment() {
    // The sink is cleared first because its lambda captures this object, which is about to go.
    Log::setSinkForTesting({});
    Clock::setNowForTesting({});
    UserDefaults::resetStandardForTesting(QString());
    qputenv("XDG_DATA_HOME", m_oldData);
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
}

QString TestEnvironment::dataHome() const {
    return m_dir.path() + QStringLiteral("/data");
}

QString TestEnvironment::configHome() const {
    return m_dir.path() + QStringLiteral("/config");
}

QString TestEnvironment::path(const QString& relative) const {
    return m_dir.path() + QLatin1Char('/') + relative;
}

bool TestEnvironment::loggedStartingWith(const QString& prefix) const {
    for (const QString& line : m_logLines) {
        if (line.startsWith(prefix)) {
            return true;
        }
    }
    return false;
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            // After the deadline the condition is checked once more, so one that turned true
            // during the last slice still counts.
            return condition();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void processEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}
