#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QSocketNotifier;

// Writes data into a pipe that another program reads, without ever waiting for it: the
// pipe is non-blocking and written when the event loop says it has room. A reader that
// takes nothing for `timeoutMs`, or closes its end, is given up on. Closes the descriptor
// and deletes itself when done; owns the descriptor.
class PipeWriter final : public QObject {
    Q_OBJECT
public:
    PipeWriter(int fd, QByteArray data, int timeoutMs, QObject* parent = nullptr);
    ~PipeWriter() override;

private:
    void writeAvailable();
    void finish();

    int m_fd;
    QByteArray m_data;
    qint64 m_written = 0;
    QSocketNotifier* m_notifier;
    QTimer m_timeout;
};
