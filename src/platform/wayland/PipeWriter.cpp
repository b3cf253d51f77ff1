#include "platform/wayland/PipeWriter.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// write() into a pipe whose reader has gone raises SIGPIPE, which ends the program. The
// signal is held back for this thread while writing, and the one such a write raised is
// taken away, so the write just fails with EPIPE. (Ignoring SIGPIPE for the whole process
// would also pass that on to every program zeraz starts.)
ssize_t writeWithoutSigpipe(int fd, const char* data, size_t size) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pendingBefore;
    sigpending(&pendingBefore);
    const bool alreadyPending = sigismember(&pendingBefore, SIGPIPE) == 1;
    sigset_t previousMask;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);
    const ssize_t written = ::write(fd, data, size);
    const int writeError = errno;
    if (written < 0 && writeError == EPIPE && !alreadyPending) {
        const timespec noWait = {0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    errno = writeError;
    return written;
}

} // namespace

PipeWriter::PipeWriter(int fd, QByteArray data, int timeoutMs, QObject* parent)
    : QObject(parent), m_fd(fd), m_data(std::move(data)),
      m_notifier(new QSocketNotifier(fd, QSocketNotifier::Write, this)) {
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    connect(m_notifier, &QSocketNotifier::activated, this, &PipeWriter::writeAvailable);
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(timeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, &PipeWriter::finish);
    m_timeout.start();
}

PipeWriter::~PipeWriter() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void PipeWriter::writeAvailable() {
    while (m_written < m_data.size()) {
        const ssize_t done = writeWithoutSigpipe(m_fd, m_data.constData() + m_written,
                                                 static_cast<size_t>(m_data.size() - m_written));
        if (done > 0) {
            m_written += done;
            m_timeout.start();
            continue;
        }
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        break;
    }
    finish();
}

void PipeWriter::finish() {
    m_timeout.stop();
    m_notifier->setEnabled(false);
    ::close(m_fd);
    m_fd = -1;
    deleteLater();
}
