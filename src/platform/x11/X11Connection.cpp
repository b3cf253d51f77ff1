#include "platform/x11/X11Connection.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xinput.h>

#include <cstdlib>

namespace X11Connection {

xcb_connection_t* connection() {
    if (qGuiApp == nullptr) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_window_t rootWindow() {
    xcb_connection_t* c = connection();
    if (c == nullptr) {
        return XCB_NONE;
    }
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    return screens.rem > 0 ? screens.data->root : XCB_NONE;
}

uint8_t xinput2Opcode() {
    // Asked once per process: the answer does not change while the connection lives.
    static const uint8_t opcode = []() -> uint8_t {
        xcb_connection_t* c = connection();
        if (c == nullptr) {
            return 0;
        }
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_input_id);
        if (extension == nullptr || !extension->present) {
            return 0;
        }
        // Qt has already agreed on a version with the server; asking for the newest one
        // never conflicts with it (a lower version than before would be refused).
        xcb_input_xi_query_version_reply_t* reply =
            xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 4), nullptr);
        const bool ok = reply != nullptr && reply->major_version >= 2;
        std::free(reply);
        return ok ? extension->major_opcode : 0;
    }();
    return opcode;
}

} // namespace X11Connection
