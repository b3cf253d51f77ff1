#include "platform/wayland/PipeReader.h"

#include <QSocketNotifier>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr qint64 kChunk = 64 * 1024;
}

PipeReader::PipeReader(int fd, qint64 maxBytes, int timeoutMs, QObject* parent)
    : QObject(parent), m_fd(fd), m_maxBytes(maxBytes),
      m_notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this)) {
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    connect(m_notifier, &QSocketNotifier::activated, this, &PipeReader::readAvailable);
    // The timeout counts silence, so a large transfer that keeps moving is never cut off.
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(timeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, [this] { finish(Result::TimedOut); });
    m_timeout.start();
}

PipeReader::~PipeReader() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void PipeReader::readAvailable() {
    for (;;) {
        const qint64 offset = m_data.size();
        const qint64 room = m_maxBytes + 1 - offset;
        m_data.resize(offset + std::min(kChunk, room));
        const ssize_t got = ::read(m_fd, m_data.data() + offset, static_cast<size_t>(m_data.size() - offset));
        m_data.resize(offset + std::max<ssize_t>(got, 0));
        if (got > 0) {
            if (m_data.size() > m_maxBytes) {
                m_data.clear();
                finish(Result::TooLarge);
                return;
            }
            m_timeout.start();
            continue;
        }
        if (got == 0) {
            finish(Result::Complete);
        } else if (errno == EINTR) {
            continue;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            finish(Result::Failed);
        }
        return;
    }
}

void PipeReader::finish(Result result) {
    if (m_result != Result::Pending) {
        return;
    }
    m_result = result;
    m_timeout.stop();
    m_notifier->setEnabled(false);
    ::close(m_fd);
    m_fd = -1;
    if (result != Result::Complete) {
        m_data.clear();
    }
    m_data.squeeze();
    Q_EMIT finished();
}
