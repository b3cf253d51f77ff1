#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QSocketNotifier;

// Reads what another program writes into a pipe until it closes its end, without ever
// waiting for it: the pipe is non-blocking and read when the event loop says it is
// readable. A writer that sends more than `maxBytes` or stays silent for `timeoutMs` is
// given up on. Emits finished() exactly once, unless destroyed first; owns the descriptor.
class PipeReader final : public QObject {
    Q_OBJECT
public:
    enum class Result { Pending, Complete, TooLarge, TimedOut, Failed };

    PipeReader(int fd, qint64 maxBytes, int timeoutMs, QObject* parent = nullptr);
    ~PipeReader() override;

    Result result() const { return m_result; }
    // Everything read; complete only when result() is Complete.
    const QByteArray& data() const { return m_data; }

Q_SIGNALS:
    void finished();

private:
    void readAvailable();
    void finish(Result result);

    int m_fd;
    qint64 m_maxBytes;
    QSocketNotifier* m_notifier;
    QTimer m_timeout;
    QByteArray m_data;
    Result m_result = Result::Pending;
};
