#pragma once

#include "ext-data-control-v1-client.h"

#include <cstdint>

struct wl_interface;
struct wl_seat;

// The data-control protocol a compositor offers: ext-data-control-v1 or the older
// zwlr_data_control_manager_v1. The two have the same requests and events in the same
// order, so zeraz speaks one of them through the ext types and opcodes: the proxies of the
// wlroots protocol carry their own interfaces (chosen when the manager is bound and when a
// request creates an object), and the opcodes agree, which DataControlProtocol.cpp checks
// at compile time. Only the requests that create objects need to know which one is in use.
struct DataControlProtocol {
    // Name of the manager's global, as the registry announces it.
    const char* managerName;
    // The newest version of the manager zeraz knows.
    std::uint32_t version;
    const wl_interface* manager;
    const wl_interface* device;
    const wl_interface* source;

    static const DataControlProtocol& ext();
    static const DataControlProtocol& wlr();

    ext_data_control_source_v1* createDataSource(ext_data_control_manager_v1* manager) const;
    ext_data_control_device_v1* getDataDevice(ext_data_control_manager_v1* manager, wl_seat* seat) const;
};
