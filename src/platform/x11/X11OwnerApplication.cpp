#include "platform/x11/X11OwnerApplication.h"

#include <cstdlib>
#include <vector>

namespace {

QStringList wmClass(xcb_connection_t* c, xcb_window_t window) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
    QStringList names;
    if (reply != nullptr && reply->format == 8) {
        const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        for (const QByteArray& name : value.split('\0')) {
            if (!name.isEmpty()) {
                names.append(QString::fromLocal8Bit(name));
            }
        }
    }
    std::free(reply);
    return names;
}

std::vector<xcb_window_t> windowList(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    std::vector<xcb_window_t> windows;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    if (reply != nullptr && reply->format == 32) {
        const auto* values = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        windows.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return windows;
}

std::vector<xcb_window_t> rootChildren(xcb_connection_t* c, xcb_window_t root) {
    std::vector<xcb_window_t> windows;
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (reply != nullptr) {
        const xcb_window_t* children = xcb_query_tree_children(reply);
        windows.assign(children, children + xcb_query_tree_children_length(reply));
    }
    std::free(reply);
    return windows;
}

} // namespace

QStringList X11OwnerApplication::namesOf(xcb_connection_t* c, const X11SelectionAtoms& atoms,
                                         xcb_window_t owner) {
    if (c == nullptr || owner == XCB_NONE) {
        return {};
    }
    QStringList names = wmClass(c, owner);
    if (!names.isEmpty()) {
        return names;
    }
    for (const xcb_window_t leader : windowList(c, owner, atoms.wmClientLeader)) {
        names = wmClass(c, leader);
        if (!names.isEmpty()) {
            return names;
        }
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    const uint32_t client = owner & ~setup->resource_id_mask;
    // The windows the window manager manages, then the top-level ones (unmapped windows
    // among them).
    std::vector<xcb_window_t> candidates = windowList(c, root, atoms.netClientList);
    const std::vector<xcb_window_t> children = rootChildren(c, root);
    candidates.insert(candidates.end(), children.begin(), children.end());
    for (const xcb_window_t window : candidates) {
        if ((window & ~setup->resource_id_mask) == client) {
            names = wmClass(c, window);
            if (!names.isEmpty()) {
                return names;
            }
        }
    }
    return {};
}
