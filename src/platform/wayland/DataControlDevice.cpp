/*
 * Follows the clipboard of the connection's seat through one data-control device. The compositor
 * first announces each offer, which waits in m_announced. A later selection event moves it into
 * the shared m_selection and emits selectionChanged, while offers named by a primary-selection
 * event are dropped. handleFinished and the destructor release the offers held here before
 * destroying the device, and once the device is gone setSelection does nothing.
 */
#include "platform/wayland/DataControlDevice.h"

#include "platform/wayland/DataControlOffer.h"
#include "platform/wayland/DataControlProtocol.h"
#include "platform/wayland/DataControlSource.h"
#include "platform/wayland/WaylandConnection.h"

#include <algorithm>

DataControlDevice::DataControlDevice(WaylandConnection& connection, QObject* parent)
    : QObject(parent), m_connection(connection) {
    // Without a manager or a seat, m_device stays null, so isValid is false and no events ever
    // arrive.
    if (connection.dataControlManager() == nullptr || connection.seat() == nullptr) {
        return;
    }
    // The table is static because libwayland keeps the pointer for the proxy's whole life. Its
    // handlers sit in the order the listener struct declares the events.
    static constexpr ext_data_control_device_v1_listener listener = {
        &DataControlDevice::handleDataOffer, &DataControlDevice::handleSelection,
        &DataControlDevice::handleFinished, &DataControlDevice::handlePrimarySelection};
    // The device is created through the protocol descriptor, so its proxy carries the interface of
    // whichever manager was bound.
    m_device =
        connection.dataControlProtocol()->getDataDevice(connection.dataControlManager(), connection.seat());
    ext_data_control_device_v1_add_listener(m_device, &listener, this);
    m_connection.flush();
}

DataControlDevice::~DataControlDevice() {
    m_selection.reset();
    m_announced.clear();
    destroyDevice();
}

// The null check lets both handleFinished and the destructor call this without destroying the
// device twice.
void DataControlDevice::destroyDevice() {
    if (m_device != nullptr) {
        ext_data_control_device_v1_destroy(m_device);
        m_device = nullptr;
        m_connection.flush();
    }
}

void DataControlDevice::setSelection(DataControlSource* source) {
    if (m_device == nullptr) {
        return;
    }
    ext_data_control_device_v1_set_selection(m_device, source != nullptr ? source->proxy() : nullptr);
    m_connection.flush();
}

// Erasing from m_announced hands ownership to the caller. An offer that was never announced gives
// null.
std::unique_ptr<DataControlOffer> DataControlDevice::takeAnnounced(ext_data_control_offer_v1* offer) {
    const auto found = std::find_if(m_announced.begin(), m_announced.end(),
                                    [offer](const auto& announced) { return announced->proxy() == offer; });
    if (found == m_announced.end()) {
        return nullptr;
    }
    std::unique_ptr<DataControlOffer> taken = std::move(*found);
    m_announced.erase(found);
    return taken;
}

void DataControlDevice::handleDataOffer(void* data, ext_data_control_device_v1* /*device*/,
                                        ext_data_control_offer_v1* offer) {
    auto* self = static_cast<DataControlDevice*>(data);
    self->m_announced.push_back(std::make_unique<DataControlOffer>(self->m_connection, offer));
}

void DataControlDevice::handleSelection(void* data, ext_data_control_device_v1* /*device*/,
                                        ext_data_control_offer_v1* offer) {
    auto* self = static_cast<DataControlDevice*>(data);
    // The previous offer is released here (or when the last reader of it lets go).
    self->m_selection =
        offer != nullptr ? std::shared_ptr<DataControlOffer>(self->takeAnnounced(offer)) : nullptr;
    Q_EMIT self->selectionChanged();
}

void DataControlDevice::handlePrimarySelection(void* data, ext_data_control_device_v1* /*device*/,
                                               ext_data_control_offer_v1* offer) {
    // Not followed: the announced offer is released at once.
    static_cast<DataControlDevice*>(data)->takeAnnounced(offer);
}

void DataControlDevice::handleFinished(void* data, ext_data_control_device_v1* /*device*/) {
    auto* self = static_cast<DataControlDevice*>(data);
    self->m_selection.reset();
    self->m_announced.clear();
    // The device is destroyed before finished is emitted, so handlers already see isValid as
    // false.
    self->destroyDevice();
    Q_EMIT self->finished();
}
