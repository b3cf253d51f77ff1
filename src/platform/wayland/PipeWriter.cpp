#include "platform/wayland/PipeWriter.h"

#include <QSocketNotifier>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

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
        // A reader that went away makes write() fail with EPIPE; the process ignores
        // SIGPIPE (see WaylandPasteboard), so that is all it does.
        const ssize_t done =
            ::write(m_fd, m_data.constData() + m_written, static_cast<size_t>(m_data.size() - m_written));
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
