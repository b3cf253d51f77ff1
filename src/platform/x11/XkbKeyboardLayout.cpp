/*
 * Keeps an xkbcommon keymap and state that follow the X server's core keyboard, read over Qt's own
 * X connection, and tells what a key types under the layout in use. create sets up the XKB
 * extension and builds the first keymap; after that the native event filter rebuilds the keymap
 * when the keyboard or its map changes, and copies modifier and group changes into the state.
 * displayString turns a virtual key code into an X keycode and returns the unshifted symbol of the
 * active group as text, with dead keys shown by a spacing character.
 */
#include "platform/x11/XkbKeyboardLayout.h"

#include "platform/x11/X11HotKeyServiceKeyMap.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

// xcb/xkb.h names a struct member "explicit", which C++ does not accept.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

// Returns null without a Qt X11 application, without XKB on the server, or when no first keymap
// can be built.
std::unique_ptr<XkbKeyboardLayout> XkbKeyboardLayout::create() {
    auto* application = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (application == nullptr || application->connection() == nullptr) {
        return nullptr;
    }
    xcb_connection_t* connection = application->connection();
    // The response type that every XKB event arrives with; the event filter tells the XKB events
    // apart by their xkbType field.
    quint8 eventBase = 0;
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &eventBase,
                                     nullptr)) {
        return nullptr;
    }
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context == nullptr) {
        return nullptr;
    }
    // From here the layout owns the context, so a failed first build releases it, and removes the
    // event filter, through the destructor.
    std::unique_ptr<XkbKeyboardLayout> layout(new XkbKeyboardLayout(connection, context, eventBase));
    if (!layout->rebuildKeymap()) {
        return nullptr;
    }
    return layout;
}

XkbKeyboardLayout::XkbKeyboardLayout(xcb_connection_t* connection, xkb_context* context, quint8 eventBase)
    : m_connection(connection), m_context(context), m_eventBase(eventBase) {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

XkbKeyboardLayout::~XkbKeyboardLayout() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    xkb_state_unref(m_state);
    xkb_keymap_unref(m_keymap);
    xkb_context_unref(m_context);
}

// Builds the new keymap and state before touching the current ones, so a failed rebuild leaves the
// previous keymap, state and device in use.
bool XkbKeyboardLayout::rebuildKeymap() {
    const qint32 deviceID = xkb_x11_get_core_keyboard_device_id(m_connection);
    if (deviceID < 0) {
        return false;
    }
    xkb_keymap* keymap =
        xkb_x11_keymap_new_from_device(m_context, m_connection, deviceID, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        return false;
    }
    xkb_state* state = xkb_x11_state_new_from_device(keymap, m_connection, deviceID);
    if (state == nullptr) {
        xkb_keymap_unref(keymap);
        return false;
    }
    xkb_state_unref(m_state);
    xkb_keymap_unref(m_keymap);
    m_keymap = keymap;
    m_state = state;
    m_deviceID = deviceID;
    return true;
}

// Gives nullopt only when no keymap exists, and an empty string for a key with no X keycode, no
// active layout or no symbol.
std::optional<QString> XkbKeyboardLayout::displayString(quint32 virtualKeyCode) const {
    if (m_keymap == nullptr) {
        return std::nullopt;
    }
    const std::optional<quint8> keyCode = X11HotKeyServiceKeyMap::x11KeyCode(virtualKeyCode);
    if (!keyCode) {
        return QString();
    }
    // The group comes from m_state, which STATE_NOTIFY events keep current, so the active layout
    // decides the answer.
    const xkb_layout_index_t group = xkb_state_key_get_layout(m_state, *keyCode);
    if (group == XKB_LAYOUT_INVALID) {
        return QString();
    }
    const xkb_keysym_t* keysyms = nullptr;
    // Level 0 is the symbol with no modifier, whatever modifiers are held at the moment.
    const int count = xkb_keymap_key_get_syms_by_level(m_keymap, *keyCode, group, 0, &keysyms);
    if (count <= 0 || keysyms == nullptr) {
        return QString();
    }
    char buffer[64] = {};
    // A plain key such as "a" gives 2 (one byte plus the terminator); a keysym with no character,
    // as dead keys have, gives less, and then the dead-key table decides.
    const int length = xkb_keysym_to_utf8(keysyms[0], buffer, sizeof buffer);
    if (length > 1) { // the count includes the terminating zero
        return QString::fromUtf8(buffer);
    }
    return deadKeySpacingCharacter(keysyms[0]);
}

std::optional<quint32> XkbKeyboardLayout::virtualKeyCode(quint32 nativeScanCode) const {
    return X11HotKeyServiceKeyMap::virtualKeyCode(nativeScanCode);
}

// Maps each dead keysym to a spacing character that shows its accent; every other keysym yields an
// empty string.
QString XkbKeyboardLayout::deadKeySpacingCharacter(quint32 keysym) {
    switch (keysym) {
    case XKB_KEY_dead_grave:
        return QStringLiteral("`");
    case XKB_KEY_dead_acute:
        return QStringLiteral("\u00B4");
    case XKB_KEY_dead_circumflex:
        return QStringLiteral("^");
    case XKB_KEY_dead_tilde:
        return QStringLiteral("~");
    case XKB_KEY_dead_macron:
        return QStringLiteral("\u00AF");
    case XKB_KEY_dead_breve:
        return QStringLiteral("\u02D8");
    case XKB_KEY_dead_abovedot:
        return QStringLiteral("\u02D9");
    case XKB_KEY_dead_diaeresis:
        return QStringLiteral("\u00A8");
    case XKB_KEY_dead_abovering:
        return QStringLiteral("\u02DA");
    case XKB_KEY_dead_doubleacute:
        return QStringLiteral("\u02DD");
    case XKB_KEY_dead_caron:
        return QStringLiteral("\u02C7");
    case XKB_KEY_dead_cedilla:
        return QStringLiteral("\u00B8");
    case XKB_KEY_dead_ogonek:
        return QStringLiteral("\u02DB");
    case XKB_KEY_dead_iota:
        return QStringLiteral("\u037A");
    case XKB_KEY_dead_belowdot:
        return QStringLiteral(".");
    case XKB_KEY_dead_hook:
        return QStringLiteral("\u02C0");
    case XKB_KEY_dead_horn:
        return QStringLiteral("\u031B");
    case XKB_KEY_dead_stroke:
        return QStringLiteral("/");
    case XKB_KEY_dead_abovecomma:
        return QStringLiteral("\u02BC");
    case XKB_KEY_dead_greek:
        return QStringLiteral("\u00B5");
    default:
        return QString();
    }
}

bool XkbKeyboardLayout::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != m_eventBase) {
        return false;
    }
    // Every XKB event starts with the same header: its own type, time and device.
    const auto* any = static_cast<const xcb_xkb_new_keyboard_notify_event_t*>(message);
    // Events of other devices are skipped, except a new-keyboard event, which may be the one that
    // changes the core keyboard.
    if (m_deviceID >= 0 && any->deviceID != m_deviceID && any->xkbType != XCB_XKB_NEW_KEYBOARD_NOTIFY) {
        return false;
    }
    switch (any->xkbType) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY:
    case XCB_XKB_MAP_NOTIFY:
        // The result is not checked: on failure the previous keymap keeps answering.
        rebuildKeymap();
        break;
    case XCB_XKB_STATE_NOTIFY: {
        const auto* state = static_cast<const xcb_xkb_state_notify_event_t*>(message);
        // Copies the server's modifier and group masks, so that displayString follows layout
        // switches without a full rebuild.
        xkb_state_update_mask(m_state, state->baseMods, state->latchedMods, state->lockedMods,
                              static_cast<xkb_layout_index_t>(state->baseGroup),
                              static_cast<xkb_layout_index_t>(state->latchedGroup), state->lockedGroup);
        break;
    }
    default:
        break;
    }
    return false; // Qt keeps its own keyboard state from the same events
}
