/*
 * A minimal Wayland compositor that runs its own event loop on a thread, so WaylandPasteboard can
 * be tested over ext-data-control-v1. It announces a seat, the wlroots data-control manager and
 * the ext manager, and it records whether the wlroots one is ever bound. Sources collect their
 * offered MIME types, and a new device is told at once that the clipboard is empty. copy() stores
 * text and wakes the loop through an eventfd, so the offer is built on the compositor thread.
 * setSelection reads the new source back through a pipe, and text crossing threads is guarded by
 * m_mutex. The test checks which protocol is chosen, reading a copy, and writing text with both
 * UTF-8 types offered.
 */
#include "TestSupport.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandPasteboard.h"

#include "ext-data-control-v1-server.h"
#include "wlr-data-control-unstable-v1-server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <wayland-server.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// A compositor of our own, just large enough to speak ext-data-control-v1 (which Debian's
// sway does not offer yet): a seat, the ext manager and the wlroots one beside it (zeraz
// must prefer ext), and a clipboard that another client "copies" to on request. It runs in
// a thread of its own with its own event loop.
class ExtCompositor final {
public:
    explicit ExtCompositor(const QString& runtimeFolder) {
        // wl_display_add_socket_auto places the socket in XDG_RUNTIME_DIR, so the variable must
        // point at the temporary folder first. The test restores it afterwards.
        qputenv("XDG_RUNTIME_DIR", runtimeFolder.toLocal8Bit());
        m_display = wl_display_create();
        // Holds only the socket's name inside the runtime folder, or null on failure, which the
        // test checks.
        socket = wl_display_add_socket_auto(m_display);
        // A version 1 seat whose requests do nothing except release, enough for a client to pass a
        // seat to get_device.
        wl_global_create(m_display, &wl_seat_interface, 1, this, &ExtCompositor::bindSeat);
        // The older protocol is announced first: zeraz must still choose ext.
        wl_global_create(m_display, &zwlr_data_control_manager_v1_interface, 2, this,
                         [](wl_client* client, void* data, uint32_t version, uint32_t id) {
                             // Only records that a client bound the wlroots manager, which the
                             // test expects never to happen.
                             static_cast<ExtCompositor*>(data)->boundWlr = true;
                             wl_resource_create(client, &zwlr_data_control_manager_v1_interface,
                                                static_cast<int>(version), id);
                         });
        wl_global_create(m_display, &ext_data_control_manager_v1_interface, 1, this,
                         &ExtCompositor::bindManager);
        // libwayland-server is not thread-safe, so copy() from the test thread only writes this
        // counter, and the loop thread does the protocol work when the fd turns readable.
        m_copyRequests = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_copySource = wl_event_loop_add_fd(wl_display_get_event_loop(m_display), m_copyRequests,
                                            WL_EVENT_READABLE, &ExtCompositor::copyRequested, this);
        // The 20 ms dispatch timeout bounds how long shutdown waits to see m_running cleared. The
        // flush after each pass sends events queued by handlers.
        m_thread = std::thread([this] {
            wl_event_loop* loop = wl_display_get_event_loop(m_display);
            while (m_running) {
                wl_event_loop_dispatch(loop, 20);
                wl_display_flush_clients(m_display);
            }
        });
    }

    ~ExtCompositor() {
        // The thread is joined before any teardown, so no dispatch runs while the event source and
        // display are destroyed.
        m_running = false;
        m_thread.join();
        wl_event_source_remove(m_copySource);
        wl_display_destroy_clients(m_display);
        wl_display_destroy(m_display);
        ::close(m_copyRequests);
    }

    // Another client copies `text` as text/plain;charset=utf-8.
    void copy(const std::string& text) {
        {
            const std::lock_guard lock(m_mutex);
            // Stored under the lock because copyRequested reads it on the compositor thread.
            m_copyText = text;
        }
        const uint64_t one = 1;
        // Adds 1 to the eventfd counter. Several copies before one dispatch merge into a single
        // wake-up, and only the last text is offered.
        [[maybe_unused]] const ssize_t written = ::write(m_copyRequests, &one, sizeof one);
    }

    // What the compositor read back from the source zeraz set, once it did.
    std::string pastedText() {
        const std::lock_guard lock(m_mutex);
        return m_pasted;
    }
    std::vector<std::string> offeredTypes() {
        const std::lock_guard lock(m_mutex);
        return m_offered;
    }

    const char* socket = nullptr;
    std::atomic<bool> boundWlr{false};

private:
    // User data of each source resource, freed by its destroy callback.
    struct Source {
        ExtCompositor* compositor;
        std::vector<std::string> types;
    };

    static void bindSeat(wl_client* client, void* /*data*/, uint32_t version, uint32_t id) {
        // Entries follow wl_seat's request order: get_pointer, get_keyboard, get_touch, release.
        static const struct wl_seat_interface implementation = {[](wl_client*, wl_resource*, uint32_t) {},
                                                                [](wl_client*, wl_resource*, uint32_t) {},
                                                                [](wl_client*, wl_resource*, uint32_t) {},
                                                                [](wl_client*, wl_resource* resource) {
                                                                    wl_resource_destroy(resource);
                                                                }};
        wl_resource* seat = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(seat, &implementation, nullptr, nullptr);
    }

    static void bindManager(wl_client* client, void* data, uint32_t version, uint32_t id) {
        static const struct ext_data_control_manager_v1_interface implementation = {
            &ExtCompositor::createSource, &ExtCompositor::getDevice, [](wl_client*, wl_resource* resource) {
                wl_resource_destroy(resource);
            }};
        wl_resource* manager =
            wl_resource_create(client, &ext_data_control_manager_v1_interface, static_cast<int>(version), id);
        // The manager's user data is the compositor, which createSource and getDevice read back.
        wl_resource_set_implementation(manager, &implementation, data, nullptr);
    }

    static void createSource(wl_client* client, wl_resource* manager, uint32_t id) {
        static const struct ext_data_control_source_v1_interface implementation = {
            [](wl_client*, wl_resource* resource, const char* type) {
                // Each offer request appends one MIME type, and setSelection copies the list to
                // m_offered.
                static_cast<Source*>(wl_resource_get_user_data(resource))->types.emplace_back(type);
            },
            [](wl_client*, wl_resource* resource) {
                wl_resource_destroy(resource);
            }};
        auto* source = new Source{static_cast<ExtCompositor*>(wl_resource_get_user_data(manager)), {}};
        wl_resource* resource = wl_resource_create(client, &ext_data_control_source_v1_interface, 1, id);
        wl_resource_set_implementation(resource, &implementation, source, [](wl_resource* r) {
            delete static_cast<Source*>(wl_resource_get_user_data(r));
        });
    }

    static void getDevice(wl_client* client, wl_resource* manager, uint32_t id, wl_resource* /*seat*/) {
        static const struct ext_data_control_device_v1_interface implementation = {
            &ExtCompositor::setSelection,
            [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); },
            [](wl_client*, wl_resource*, wl_resource*) {
            }};
        auto* self = static_cast<ExtCompositor*>(wl_resource_get_user_data(manager));
        // Only the latest device is tracked. Its destroy callback clears m_device, so
        // copyRequested stops sending to a device that is gone.
        self->m_device = wl_resource_create(client, &ext_data_control_device_v1_interface, 1, id);
        wl_resource_set_implementation(self->m_device, &implementation, self, [](wl_resource* r) {
            static_cast<ExtCompositor*>(wl_resource_get_user_data(r))->m_device = nullptr;
        });
        // A null selection announces an empty clipboard to the new device straight away.
        ext_data_control_device_v1_send_selection(self->m_device, nullptr);
    }

    // zeraz put its source on the clipboard: read it back as a pasting client would.
    static void setSelection(wl_client* /*client*/, wl_resource* device, wl_resource* source) {
        auto* self = static_cast<ExtCompositor*>(wl_resource_get_user_data(device));
        // A null source clears the selection, so there is nothing to read back.
        if (source == nullptr) {
            return;
        }
        const auto* data = static_cast<Source*>(wl_resource_get_user_data(source));
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        // The client is asked to write UTF-8 text into the write end. The compositor closes its
        // own copy so the read loop ends once the client closes its end. The flush sends the
        // request before the read blocks.
        ext_data_control_source_v1_send_send(source, "text/plain;charset=utf-8", fds[1]);
        ::close(fds[1]);
        wl_display_flush_clients(self->m_display);
        std::string pasted;
        char buffer[4096];
        ssize_t got = 0;
        // Reads until end of file or error, on the compositor thread.
        while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0) {
            pasted.append(buffer, static_cast<size_t>(got));
        }
        ::close(fds[0]);
        // The types and the text are published together, once the whole text has arrived.
        const std::lock_guard lock(self->m_mutex);
        self->m_offered = data->types;
        self->m_pasted = pasted;
    }

    static int copyRequested(int fd, uint32_t /*mask*/, void* data) {
        auto* self = static_cast<ExtCompositor*>(data);
        uint64_t count = 0;
        // Draining the counter makes the fd stop being readable, so one request builds one offer.
        [[maybe_unused]] const ssize_t got = ::read(fd, &count, sizeof count);
        // With no device bound yet, the request is dropped.
        if (self->m_device == nullptr) {
            return 0;
        }
        static const struct ext_data_control_offer_v1_interface implementation = {
            [](wl_client*, wl_resource* resource, const char* /*type*/, int32_t target) {
                const auto* text = static_cast<std::string*>(wl_resource_get_user_data(resource));
                [[maybe_unused]] const ssize_t written = ::write(target, text->data(), text->size());
                ::close(target);
            },
            [](wl_client*, wl_resource* resource) {
                wl_resource_destroy(resource);
            }};
        std::string* text = nullptr;
        {
            const std::lock_guard lock(self->m_mutex);
            // Each offer owns its own copy of the text, so a later copy() cannot change an offer
            // being read. The destroy callback frees it.
            text = new std::string(self->m_copyText);
        }
        // Id 0 creates a server-side object. It must be introduced by data_offer, then given its
        // type, then made the selection, in that order.
        wl_resource* offer = wl_resource_create(wl_resource_get_client(self->m_device),
                                                &ext_data_control_offer_v1_interface, 1, 0);
        wl_resource_set_implementation(offer, &implementation, text, [](wl_resource* r) {
            delete static_cast<std::string*>(wl_resource_get_user_data(r));
        });
        ext_data_control_device_v1_send_data_offer(self->m_device, offer);
        ext_data_control_offer_v1_send_offer(offer, "text/plain;charset=utf-8");
        ext_data_control_device_v1_send_selection(self->m_device, offer);
        return 0;
    }

    wl_display* m_display = nullptr;
    wl_resource* m_device = nullptr;
    int m_copyRequests = -1;
    wl_event_source* m_copySource = nullptr;
    std::atomic<bool> m_running{true};
    std::thread m_thread;
    std::mutex m_mutex;
    std::string m_copyText;
    std::string m_pasted;
    std::vector<std::string> m_offered;
};

TEST(ExtDataControlTest, ClipboardThroughTheStandardProtocol) {
    QTemporaryDir runtime;
    // Saved before the compositor overwrites the variable, and restored once the full socket path
    // is known, so the pasteboard opens that path directly.
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    ExtCompositor compositor(runtime.path());
    ASSERT_NE(compositor.socket, nullptr);
    const QByteArray socket = runtime.filePath(QString::fromLatin1(compositor.socket)).toLocal8Bit();
    qputenv("XDG_RUNTIME_DIR", oldRuntime);

    // The ext name is expected even though the wlroots manager was announced first.
    EXPECT_EQ(WaylandConnection::probeDataControl(socket), QStringLiteral("ext_data_control_manager_v1"));
    std::unique_ptr<WaylandConnection> connection = WaylandConnection::open(socket);
    ASSERT_NE(connection, nullptr);
    WaylandPasteboard pasteboard(std::move(connection), WaylandPasteboard::Limits{});
    EXPECT_EQ(pasteboard.protocolName(), QStringLiteral("ext_data_control_manager_v1"));
    int changes = 0;
    QObject::connect(&pasteboard, &Pasteboard::contentsChanged, [&] { ++changes; });
    // Waits for the read of the initial empty selection to finish, so the copy is seen as a change
    // of its own.
    ASSERT_TRUE(waitUntil([&] { return pasteboard.isAvailable() && !pasteboard.isReading(); }));

    compositor.copy("copied through ext");
    ASSERT_TRUE(waitUntil([&] { return pasteboard.plainText() == QStringLiteral("copied through ext"); }));

    // Checked after real use: the connection never bound the wlroots manager at any point.
    EXPECT_FALSE(compositor.boundWlr);

    pasteboard.setPlainText(QStringLiteral("written through ext"));
    ASSERT_TRUE(waitUntil([&] { return compositor.pastedText() == "written through ext"; }));
    const std::vector<std::string> offered = compositor.offeredTypes();
    // Writing must offer both the MIME type and UTF8_STRING.
    EXPECT_NE(std::find(offered.begin(), offered.end(), "text/plain;charset=utf-8"), offered.end());
    EXPECT_NE(std::find(offered.begin(), offered.end(), "UTF8_STRING"), offered.end());
}

} // namespace
