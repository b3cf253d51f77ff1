/*
 * Interns every atom a selection read uses: all requests are sent before any reply is awaited, so
 * the whole set costs one round trip. An atom whose reply fails stays XCB_ATOM_NONE, and a null
 * connection returns the struct with every atom unset.
 */
#include "platform/x11/X11SelectionAtoms.h"

#include <cstdlib>
#include <cstring>

X11SelectionAtoms X11SelectionAtoms::intern(xcb_connection_t* connection) {
    struct Wanted {
        const char* name;
        xcb_atom_t* into;
    };
    X11SelectionAtoms atoms;
    // The vectors get their final size before the table below takes the addresses of their
    // elements; resizing them afterwards could leave those pointers dangling.
    atoms.passwordManagerHints.resize(2);
    atoms.rtfTypes.resize(3);
    const Wanted wanted[] = {
        {"CLIPBOARD", &atoms.clipboard},
        {"TARGETS", &atoms.targets},
        {"INCR", &atoms.incr},
        {"UTF8_STRING", &atoms.utf8String},
        {"text/plain;charset=utf-8", &atoms.textPlainUtf8},
        {"text/plain", &atoms.textPlain},
        {"ZERAZ_SELECTION", &atoms.transfer},
        {"WM_CLIENT_LEADER", &atoms.wmClientLeader},
        {"_NET_CLIENT_LIST", &atoms.netClientList},
        {"x-kde-passwordManagerHint", &atoms.passwordManagerHints[0]},
        {"text/x-kde-passwordManagerHint", &atoms.passwordManagerHints[1]},
        {"text/rtf", &atoms.rtfTypes[0]},
        {"application/rtf", &atoms.rtfTypes[1]},
        {"text/richtext", &atoms.rtfTypes[2]},
    };
    if (connection == nullptr) {
        return atoms;
    }
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const Wanted& atom : wanted) {
        cookies.push_back(
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(atom.name)), atom.name));
    }
    // Cookies were pushed in table order, so index i pairs each reply with the field it fills.
    for (size_t i = 0; i < cookies.size(); ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        if (reply != nullptr) {
            *wanted[i].into = reply->atom;
        }
        std::free(reply);
    }
    return atoms;
}
