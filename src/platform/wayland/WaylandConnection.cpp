#include "platform/wayland/WaylandConnection.h"

#include "platform/Log.h"
#include "platform/wayland/DataControlProtocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>

namespace {

void handleSyncDone(void* data, wl_callback* /*callback*/, uint32_t /*serial*/) {
    *static_cast<bool*>(data) = true;
}

const wl_callback_listener kSyncListener = {handleSyncDone};

wl_display* connectTo(const QByteArray& displayName) {
    // A compositor that started us on a socket of its own (WAYLAND_SOCKET) meant it for Qt's
    // connection; libwayland would hand it to whichever connection comes first.
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET")) {
        return nullptr;
    }
    const QByteArray name = displayName.isEmpty() ? qgetenv("WAYLAND_DISPLAY") : displayName;
    // libwayland falls back to "wayland-0" without a name; an X11 session must not pick up
    // a stray compositor that way.
    if (name.isEmpty()) {
        return nullptr;
    }
    return wl_display_connect(name.constData());
}

// Reads and dispatches events until `done` holds, for at most `timeoutMs`. Only used while
// the connection is set up, before the socket is watched by the event loop.
bool dispatchUntil(wl_display* display, const bool& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!done) {
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                return false;
            }
            if (done) {
                return true;
            }
        }
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return false;
        }
        pollfd fd{wl_display_get_fd(display), POLLIN, 0};
        int ready = 0;
        do {
            ready = ::poll(&fd, 1, static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) {
            wl_display_cancel_read(display);
            return false;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
            return false;
        }
    }
    return true;
}

} // namespace

// Globals seen while the registry is read, bound once the compositor has listed them all
// (so that ext-data-control wins over the wlroots protocol whatever the order).
struct WaylandConnection::Globals {
    uint32_t seatName = 0;
    uint32_t extName = 0;
    uint32_t extVersion = 0;
    uint32_t wlrName = 0;
    uint32_t wlrVersion = 0;

    static void handleGlobal(void* data, wl_registry* /*registry*/, uint32_t name, const char* interface,
                             uint32_t version) {
        auto* found = static_cast<Globals*>(data);
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && found->seatName == 0) {
            found->seatName = name;
        } else if (std::strcmp(interface, DataControlProtocol::ext().managerName) == 0) {
            found->extName = name;
            found->extVersion = version;
        } else if (std::strcmp(interface, DataControlProtocol::wlr().managerName) == 0) {
            found->wlrName = name;
            found->wlrVersion = version;
        }
    }

    // Globals that come or go later (a seat plugged in or out) are not followed.
    static void handleGlobalRemove(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

    static constexpr wl_registry_listener listener = {&handleGlobal, &handleGlobalRemove};
};

WaylandConnection::WaylandConnection(wl_display* display)
    : m_display(display), m_globals(std::make_unique<Globals>()) {}

WaylandConnection::~WaylandConnection() {
    delete m_readNotifier;
    delete m_writeNotifier;
    if (m_manager != nullptr) {
        ext_data_control_manager_v1_destroy(m_manager);
    }
    if (m_seat != nullptr) {
        wl_seat_destroy(m_seat);
    }
    if (m_registry != nullptr) {
        wl_registry_destroy(m_registry);
    }
    if (m_display != nullptr) {
        wl_display_flush(m_display);
        wl_display_disconnect(m_display);
    }
}

std::unique_ptr<WaylandConnection> WaylandConnection::open(const QByteArray& displayName, int timeoutMs) {
    wl_display* display = connectTo(displayName);
    if (display == nullptr) {
        return nullptr;
    }
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection(display));
    if (!connection->discoverGlobals(timeoutMs)) {
        return nullptr;
    }
    if (QCoreApplication::instance() != nullptr) {
        connection->watchSocket();
    }
    return connection;
}

QString WaylandConnection::probeDataControl(const QByteArray& displayName, int timeoutMs) {
    wl_display* display = connectTo(displayName);
    if (display == nullptr) {
        return {};
    }
    WaylandConnection connection(display);
    if (!connection.discoverGlobals(timeoutMs) || connection.m_protocol == nullptr) {
        return {};
    }
    return QString::fromLatin1(connection.m_protocol->managerName);
}

bool WaylandConnection::discoverGlobals(int timeoutMs) {
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &Globals::listener, m_globals.get());
    bool done = false;
    wl_callback* sync = wl_display_sync(m_display);
    wl_callback_add_listener(sync, &kSyncListener, &done);
    const bool answered = dispatchUntil(m_display, done, timeoutMs);
    wl_callback_destroy(sync);
    if (!answered) {
        return false;
    }

    const Globals& found = *m_globals;
    if (found.seatName != 0) {
        m_seat = static_cast<wl_seat*>(wl_registry_bind(m_registry, found.seatName, &wl_seat_interface, 1));
    }
    const DataControlProtocol* protocol = nullptr;
    uint32_t name = 0;
    uint32_t version = 0;
    if (found.extName != 0) {
        protocol = &DataControlProtocol::ext();
        name = found.extName;
        version = found.extVersion;
    } else if (found.wlrName != 0) {
        protocol = &DataControlProtocol::wlr();
        name = found.wlrName;
        version = found.wlrVersion;
    }
    if (protocol != nullptr && m_seat != nullptr) {
        m_protocol = protocol;
        m_manager = static_cast<ext_data_control_manager_v1*>(
            wl_registry_bind(m_registry, name, protocol->manager, std::min(version, protocol->version)));
    }
    flush();
    return wl_display_get_error(m_display) == 0;
}

void WaylandConnection::watchSocket() {
    const int fd = wl_display_get_fd(m_display);
    m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &WaylandConnection::readEvents);
    m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &WaylandConnection::flush);
    // Events that arrived with the globals' answer are already queued: dispatch them on the
    // next turn of the event loop, not from inside the caller of open().
    QMetaObject::invokeMethod(this, &WaylandConnection::readEvents, Qt::QueuedConnection);
}

void WaylandConnection::readEvents() {
    if (m_lost) {
        return;
    }
    // The socket is readable, so reading does not wait (libwayland reads with MSG_DONTWAIT).
    if (wl_display_prepare_read(m_display) == 0) {
        if (wl_display_read_events(m_display) < 0) {
            checkError();
            return;
        }
    }
    wl_display_dispatch_pending(m_display);
    flush();
}

void WaylandConnection::flush() {
    if (m_lost) {
        return;
    }
    if (wl_display_flush(m_display) < 0) {
        if (errno == EAGAIN) {
            // The socket's buffer is full: the rest goes when it can be written again.
            if (m_writeNotifier != nullptr) {
                m_writeNotifier->setEnabled(true);
            }
            return;
        }
    } else if (m_writeNotifier != nullptr) {
        m_writeNotifier->setEnabled(false);
    }
    checkError();
}

void WaylandConnection::checkError() {
    if (m_lost || wl_display_get_error(m_display) == 0) {
        return;
    }
    m_lost = true;
    if (m_readNotifier != nullptr) {
        m_readNotifier->setEnabled(false);
    }
    if (m_writeNotifier != nullptr) {
        m_writeNotifier->setEnabled(false);
    }
    Log::print(QStringLiteral("Wayland connection lost: clipboard access ended"));
    Q_EMIT lost();
}
