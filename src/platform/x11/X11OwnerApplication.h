#pragma once

#include "platform/x11/X11SelectionAtoms.h"

#include <QStringList>

#include <xcb/xcb.h>

// The application behind a selection owner's window, by the two names of its WM_CLASS
// (instance and class, e.g. "keepassxc" and "KeePassXC").
//
// Toolkits own selections through small unmapped windows that often carry no WM_CLASS of
// their own, so the names are looked for on the window, then on its client leader, then
// on a top-level window of the same X client (the one whose resource identifiers share
// the owner's base). All of these are answered by the X server itself, not by the owner.
namespace X11OwnerApplication {
QStringList namesOf(xcb_connection_t* connection, const X11SelectionAtoms& atoms, xcb_window_t owner);
}
