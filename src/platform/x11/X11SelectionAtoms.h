#pragma once

#include <xcb/xcb.h>

#include <vector>

// The atoms that reading a selection needs, interned once per connection.
struct X11SelectionAtoms final {
    xcb_atom_t clipboard = XCB_ATOM_NONE;
    xcb_atom_t targets = XCB_ATOM_NONE;
    xcb_atom_t incr = XCB_ATOM_NONE;
    xcb_atom_t utf8String = XCB_ATOM_NONE;
    xcb_atom_t textPlainUtf8 = XCB_ATOM_NONE;
    xcb_atom_t textPlain = XCB_ATOM_NONE;
    // The property on our own window that owners write their answers into.
    xcb_atom_t transfer = XCB_ATOM_NONE;
    xcb_atom_t wmClientLeader = XCB_ATOM_NONE;
    xcb_atom_t netClientList = XCB_ATOM_NONE;
    // Types under which a password manager marks its contents as not to be recorded.
    std::vector<xcb_atom_t> passwordManagerHints;
    // RTF under the names programs use for it, most common first.
    std::vector<xcb_atom_t> rtfTypes;

    // Interns them on `connection` (one round trip for all).
    static X11SelectionAtoms intern(xcb_connection_t* connection);
};
