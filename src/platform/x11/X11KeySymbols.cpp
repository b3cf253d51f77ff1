#include "platform/x11/X11KeySymbols.h"

#include "platform/x11/X11Connection.h"

// xcb/xkb.h names a struct member `explicit`, which C++ does not accept.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

X11KeySymbols::X11KeySymbols() {
    xcb_connection_t* c = X11Connection::connection();
    if (c == nullptr) {
        return;
    }
    uint8_t eventBase = 0;
    if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &eventBase,
                                     nullptr)) {
        return;
    }
    m_xkbEventBase = eventBase;
    m_deviceId = xkb_x11_get_core_keyboard_device_id(c);
    m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    rebuild();
}

X11KeySymbols::~X11KeySymbols() {
    xkb_state_unref(m_state);
    xkb_keymap_unref(m_keymap);
    xkb_context_unref(m_context);
}

void X11KeySymbols::rebuild() {
    xcb_connection_t* c = X11Connection::connection();
    if (c == nullptr || m_context == nullptr || m_deviceId < 0) {
        return;
    }
    xkb_keymap* keymap =
        xkb_x11_keymap_new_from_device(m_context, c, m_deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        return; // keep the previous keymap
    }
    xkb_state* state = xkb_x11_state_new_from_device(keymap, c, m_deviceId);
    if (state == nullptr) {
        xkb_keymap_unref(keymap);
        return;
    }
    xkb_state_unref(m_state);
    xkb_keymap_unref(m_keymap);
    m_keymap = keymap;
    m_state = state;
}

void X11KeySymbols::handleEvent(const void* xcbEvent) {
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    if (m_xkbEventBase == 0 || (event->response_type & 0x7f) != m_xkbEventBase) {
        return;
    }
    const uint8_t xkbType = reinterpret_cast<const uint8_t*>(event)[1];
    switch (xkbType) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY:
    case XCB_XKB_MAP_NOTIFY:
        rebuild();
        break;
    case XCB_XKB_STATE_NOTIFY: {
        const auto* state = static_cast<const xcb_xkb_state_notify_event_t*>(xcbEvent);
        if (m_state != nullptr && state->deviceID == m_deviceId) {
            xkb_state_update_mask(m_state, state->baseMods, state->latchedMods, state->lockedMods,
                                  static_cast<xkb_layout_index_t>(state->baseGroup),
                                  static_cast<xkb_layout_index_t>(state->latchedGroup), state->lockedGroup);
        }
        break;
    }
    default:
        break;
    }
}

uint32_t X11KeySymbols::keysymAtLevel0(uint32_t keyCode) const {
    if (m_keymap == nullptr) {
        return XKB_KEY_NoSymbol;
    }
    const xkb_layout_index_t layout = xkb_state_key_get_layout(m_state, keyCode);
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(m_keymap, keyCode,
                                                       layout == XKB_LAYOUT_INVALID ? 0 : layout, 0, &syms);
    return count > 0 ? syms[0] : XKB_KEY_NoSymbol;
}

QString X11KeySymbols::charactersIgnoringModifiers(uint32_t keyCode) const {
    const uint32_t keysym = keysymAtLevel0(keyCode);
    if (keysym == XKB_KEY_NoSymbol) {
        return {};
    }
    char buffer[16] = {};
    const int size = xkb_keysym_to_utf8(keysym, buffer, sizeof buffer);
    // The size counts the terminating NUL; 0 means no text, -1 a too small buffer.
    return size > 1 ? QString::fromUtf8(buffer, size - 1) : QString();
}
