/*
 * Lets one code path speak either the ext or the wlr data-control protocol. Compile-time checks
 * require the request opcodes and the listed listener sizes and offsets to agree. ext() and wlr()
 * each describe one manager global: its registry name, the version known here and its three
 * interfaces. The two requests that create objects marshal with the descriptor's interface rather
 * than the ext one, so each new proxy belongs to the protocol that was actually bound.
 */
#include "platform/wayland/DataControlProtocol.h"

#include "wlr-data-control-unstable-v1-client.h"

#include <wayland-client.h>

// One implementation serves both protocols only while their opcodes agree.
static_assert(EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE ==
              ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE);
static_assert(EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE == ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE);
static_assert(EXT_DATA_CONTROL_MANAGER_V1_DESTROY == ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION == ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_DESTROY == ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_OFFER == ZWLR_DATA_CONTROL_SOURCE_V1_OFFER);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_DESTROY == ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_OFFER_V1_RECEIVE == ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE);
static_assert(EXT_DATA_CONTROL_OFFER_V1_DESTROY == ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
// The events arrive through the ext listener tables, so their members must line up too.
static_assert(sizeof(ext_data_control_device_v1_listener) == sizeof(zwlr_data_control_device_v1_listener));
static_assert(offsetof(ext_data_control_device_v1_listener, selection) ==
              offsetof(zwlr_data_control_device_v1_listener, selection));
static_assert(offsetof(ext_data_control_device_v1_listener, primary_selection) ==
              offsetof(zwlr_data_control_device_v1_listener, primary_selection));
static_assert(sizeof(ext_data_control_source_v1_listener) == sizeof(zwlr_data_control_source_v1_listener));
static_assert(offsetof(ext_data_control_source_v1_listener, cancelled) ==
              offsetof(zwlr_data_control_source_v1_listener, cancelled));
// The offer listener is checked by size alone.
static_assert(sizeof(ext_data_control_offer_v1_listener) == sizeof(zwlr_data_control_offer_v1_listener));

// The function-local static is built once, on first use, and the same reference is returned on
// every later call.
const DataControlProtocol& DataControlProtocol::ext() {
    static const DataControlProtocol protocol{
        "ext_data_control_manager_v1", 1, &ext_data_control_manager_v1_interface,
        &ext_data_control_device_v1_interface, &ext_data_control_source_v1_interface};
    return protocol;
}

const DataControlProtocol& DataControlProtocol::wlr() {
    static const DataControlProtocol protocol{
        "zwlr_data_control_manager_v1", 2, &zwlr_data_control_manager_v1_interface,
        &zwlr_data_control_device_v1_interface, &zwlr_data_control_source_v1_interface};
    return protocol;
}

// libwayland creates the new proxy with the descriptor's source interface and the manager's
// version. The null argument fills the request's new_id slot.
ext_data_control_source_v1*
DataControlProtocol::createDataSource(ext_data_control_manager_v1* manager) const {
    auto* proxy = reinterpret_cast<wl_proxy*>(manager);
    return reinterpret_cast<ext_data_control_source_v1*>(
        wl_proxy_marshal_flags(proxy, EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE, source,
                               wl_proxy_get_version(proxy), 0, nullptr));
}

// The arguments follow the request's signature: the new_id placeholder first, then the seat.
ext_data_control_device_v1* DataControlProtocol::getDataDevice(ext_data_control_manager_v1* manager,
                                                               wl_seat* seat) const {
    auto* proxy = reinterpret_cast<wl_proxy*>(manager);
    return reinterpret_cast<ext_data_control_device_v1*>(
        wl_proxy_marshal_flags(proxy, EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE, device,
                               wl_proxy_get_version(proxy), 0, nullptr, seat));
}
