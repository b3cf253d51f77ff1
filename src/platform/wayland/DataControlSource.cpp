/*
 * Puts zeraz's own data on the clipboard through a data-control source. The constructor creates
 * the source and announces each MIME type in the contents. Each send event starts a PipeWriter for
 * the matching bytes, and cancellation destroys the source and emits cancelled.
 */
#include "platform/wayland/DataControlSource.h"

#include "platform/wayland/DataControlProtocol.h"
#include "platform/wayland/PipeWriter.h"
#include "platform/wayland/WaylandConnection.h"

#include <unistd.h>

DataControlSource::DataControlSource(WaylandConnection& connection, Contents contents, QObject* transfers,
                                     int timeoutMs, QObject* parent)
    : QObject(parent), m_connection(connection), m_contents(std::move(contents)), m_transfers(transfers),
      m_timeoutMs(timeoutMs) {
    // Without a manager, m_source stays null, so isCancelled is true from the start.
    if (connection.dataControlManager() == nullptr) {
        return;
    }
    static constexpr ext_data_control_source_v1_listener listener = {&DataControlSource::handleSend,
                                                                     &DataControlSource::handleCancelled};
    m_source = connection.dataControlProtocol()->createDataSource(connection.dataControlManager());
    ext_data_control_source_v1_add_listener(m_source, &listener, this);
    for (const auto& [mimeType, bytes] : std::as_const(m_contents)) {
        ext_data_control_source_v1_offer(m_source, mimeType.constData());
    }
    m_connection.flush();
}

DataControlSource::~DataControlSource() {
    destroySource();
}

void DataControlSource::destroySource() {
    if (m_source != nullptr) {
        ext_data_control_source_v1_destroy(m_source);
        m_source = nullptr;
        m_connection.flush();
    }
}

void DataControlSource::handleSend(void* data, ext_data_control_source_v1* /*source*/, const char* mimeType,
                                   int32_t fd) {
    auto* self = static_cast<DataControlSource*>(data);
    const QByteArray requested(mimeType);
    // The first entry with the requested type is served. A type that was never offered gets no
    // data: its pipe is closed at once, and the reader sees an empty end.
    for (const auto& [offered, bytes] : std::as_const(self->m_contents)) {
        if (offered == requested) {
            // The writer is parented to the transfers object, not to this source, so a paste
            // already running survives cancellation.
            new PipeWriter(fd, bytes, self->m_timeoutMs, self->m_transfers);
            return;
        }
    }
    ::close(fd);
}

void DataControlSource::handleCancelled(void* data, ext_data_control_source_v1* /*source*/) {
    auto* self = static_cast<DataControlSource*>(data);
    // The source is destroyed before the signal, so handlers already see isCancelled as true.
    self->destroySource();
    Q_EMIT self->cancelled();
}
