#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;
struct DataControlProtocol;
struct ext_data_control_manager_v1;
struct wl_display;
struct wl_registry;
struct wl_seat;

// zeraz's own connection to the Wayland compositor, apart from the one Qt's platform plugin
// may hold: a clipboard manager needs only a seat and the data-control manager, no window
// and no focus. Events are read when the socket becomes readable (a QSocketNotifier), so
// nothing here ever waits on the compositor after the connection is set up.
class WaylandConnection final : public QObject {
    Q_OBJECT
public:
    ~WaylandConnection() override;

    // Connects to `displayName` (empty: $WAYLAND_DISPLAY) and learns the compositor's globals,
    // waiting at most `timeoutMs` for its answer. Null when there is no compositor to talk
    // to. Needs the application object (the socket is watched through its event loop).
    static std::unique_ptr<WaylandConnection> open(const QByteArray& displayName = {}, int timeoutMs = 2000);

    // The manager global a compositor offers ("ext_data_control_manager_v1" or
    // "zwlr_data_control_manager_v1"), or an empty string when it offers neither or cannot
    // be reached. Usable before any application object exists (to choose Qt's platform).
    static QString probeDataControl(const QByteArray& displayName = {}, int timeoutMs = 2000);

    wl_display* display() const { return m_display; }
    wl_seat* seat() const { return m_seat; }
    // The data-control manager and the protocol it speaks; null when the compositor offers none.
    ext_data_control_manager_v1* dataControlManager() const { return m_manager; }
    const DataControlProtocol* dataControlProtocol() const { return m_protocol; }

    bool isConnected() const { return m_display != nullptr && !m_lost; }

    // Sends the requests made since the last call. Call it after every request: the
    // compositor sees nothing until then.
    void flush();

Q_SIGNALS:
    // The compositor closed the connection or reported a protocol error.
    void lost();

private:
    explicit WaylandConnection(wl_display* display);

    bool discoverGlobals(int timeoutMs);
    void watchSocket();
    void readEvents();
    void checkError();

    struct Globals;

    wl_display* m_display = nullptr;
    std::unique_ptr<Globals> m_globals;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    ext_data_control_manager_v1* m_manager = nullptr;
    const DataControlProtocol* m_protocol = nullptr;
    bool m_lost = false;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
};
