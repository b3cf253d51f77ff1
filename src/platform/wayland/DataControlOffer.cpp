#include "platform/wayland/DataControlOffer.h"

#include "platform/wayland/DataControlProtocol.h"
#include "platform/wayland/WaylandConnection.h"

#include <fcntl.h>
#include <unistd.h>

namespace {
// A client could announce types without end; a clipboard offer has a handful.
constexpr qsizetype kMaxMimeTypes = 256;
} // namespace

DataControlOffer::DataControlOffer(WaylandConnection& connection, ext_data_control_offer_v1* offer)
    : m_connection(connection), m_offer(offer) {
    static constexpr ext_data_control_offer_v1_listener listener = {&DataControlOffer::handleOffer};
    ext_data_control_offer_v1_add_listener(m_offer, &listener, this);
}

DataControlOffer::~DataControlOffer() {
    ext_data_control_offer_v1_destroy(m_offer);
    m_connection.flush();
}

void DataControlOffer::handleOffer(void* data, ext_data_control_offer_v1* /*offer*/, const char* mimeType) {
    auto* self = static_cast<DataControlOffer*>(data);
    if (self->m_mimeTypes.size() < kMaxMimeTypes) {
        self->m_mimeTypes.append(QByteArray(mimeType));
    }
}

int DataControlOffer::receive(const QByteArray& mimeType) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return -1;
    }
    ext_data_control_offer_v1_receive(m_offer, mimeType.constData(), fds[1]);
    m_connection.flush();
    // The request carries a copy of the write end to the owner; ours must go, or the pipe
    // would never report the end of the data.
    ::close(fds[1]);
    return fds[0];
}
