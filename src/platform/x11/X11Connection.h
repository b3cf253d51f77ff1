#pragma once

#include <xcb/xcb.h>

// The X connection Qt uses (null on any other platform than xcb), and facts about it that
// several X11 pieces need.
namespace X11Connection {
xcb_connection_t* connection();
// Root window of the first screen, or XCB_NONE without a connection.
xcb_window_t rootWindow();
// Major opcode of XInput when the server offers XInput 2.0 or later to this client, else 0.
uint8_t xinput2Opcode();
} // namespace X11Connection
