#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>

// Isolates a test from the user's real data: temporary XDG data and config folders,
// a fresh settings file, and log lines captured instead of printed.
class TestEnvironment final {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    QString dataHome() const;
    QString configHome() const;
    QString path(const QString& relative) const;

    const QStringList& logLines() const { return m_logLines; }
    bool logged(const QString& line) const { return m_logLines.contains(line); }
    int countLogged(const QString& line) const { return static_cast<int>(m_logLines.count(line)); }
    bool loggedStartingWith(const QString& prefix) const;
    void clearLog() { m_logLines.clear(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldData;
    QByteArray m_oldConfig;
    QStringList m_logLines;
};

// Spins the event loop until `condition` holds or `timeoutMs` passes; returns the condition.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Spins the event loop for a while (lets queued calls and timers run).
void processEventsFor(int ms);
