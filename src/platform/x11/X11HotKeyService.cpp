#include "platform/x11/X11HotKeyService.h"

#include "platform/x11/X11HotKeyServiceKeyMap.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>

namespace {
constexpr xcb_keysym_t numLockKeysym = 0xff7f;
constexpr quint8 badAccess = 10;
// Modifiers a hotkey can be made of; Lock, NumLock and the layout-group bits are ignored.
constexpr quint16 relevantModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
} // namespace

std::unique_ptr<X11HotKeyService> X11HotKeyService::create() {
    auto* application = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (application == nullptr || application->connection() == nullptr) {
        return nullptr;
    }
    xcb_connection_t* connection = application->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen == nullptr) {
        return nullptr;
    }
    return std::make_unique<X11HotKeyService>(connection, screen->root);
}

X11HotKeyService::X11HotKeyService(xcb_connection_t* connection, xcb_window_t root)
    : m_connection(connection), m_root(root) {
    updateNumLockMask();
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

X11HotKeyService::~X11HotKeyService() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    for (auto it = m_grabVariants.constBegin(); it != m_grabVariants.constEnd(); ++it) {
        ungrab(static_cast<quint8>(it.key() >> 16), static_cast<quint16>(it.key() & 0xFFFF), it.value());
    }
    xcb_flush(m_connection);
}

quint16 X11HotKeyService::x11Modifiers(quint32 modifiers) {
    quint16 mask = 0;
    if (modifiers & ShiftKey) {
        mask |= XCB_MOD_MASK_SHIFT;
    }
    if (modifiers & ControlKey) {
        mask |= XCB_MOD_MASK_CONTROL;
    }
    if (modifiers & OptionKey) {
        mask |= XCB_MOD_MASK_1; // Alt
    }
    if (modifiers & CommandKey) {
        mask |= XCB_MOD_MASK_4; // Super
    }
    return mask;
}

QList<quint16> X11HotKeyService::lockVariants() const {
    QList<quint16> variants{0, XCB_MOD_MASK_LOCK};
    if (m_numLockMask != 0 && m_numLockMask != XCB_MOD_MASK_LOCK) {
        variants << m_numLockMask << quint16(m_numLockMask | XCB_MOD_MASK_LOCK);
    }
    return variants;
}

// The modifier bit NumLock sits on, read from the server's modifier mapping.
void X11HotKeyService::updateNumLockMask() {
    m_numLockMask = 0;
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    const xcb_keycode_t minKeycode = setup->min_keycode;
    const xcb_keycode_t maxKeycode = setup->max_keycode;
    xcb_get_modifier_mapping_reply_t* modifiers =
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
    xcb_get_keyboard_mapping_reply_t* keyboard = xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, minKeycode, quint8(maxKeycode - minKeycode + 1)),
        nullptr);
    if (modifiers != nullptr && keyboard != nullptr) {
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(modifiers);
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(keyboard);
        const int perKeycode = keyboard->keysyms_per_keycode;
        const int length = xcb_get_keyboard_mapping_keysyms_length(keyboard);
        for (int modifier = 0; modifier < 8 && m_numLockMask == 0; ++modifier) {
            for (int i = 0; i < modifiers->keycodes_per_modifier; ++i) {
                const xcb_keycode_t keycode = keycodes[modifier * modifiers->keycodes_per_modifier + i];
                if (keycode < minKeycode || keycode > maxKeycode) {
                    continue;
                }
                for (int level = 0; level < perKeycode; ++level) {
                    const int index = (keycode - minKeycode) * perKeycode + level;
                    if (index < length && keysyms[index] == numLockKeysym) {
                        m_numLockMask = quint16(1u << modifier);
                    }
                }
            }
        }
    }
    std::free(modifiers);
    std::free(keyboard);
}

int X11HotKeyService::registerHotKey(quint32 keyCode, quint32 modifiers, HotKeyIdentifier identifier,
                                     HotKeyRef* outRef) {
    const std::optional<quint8> x11KeyCode = X11HotKeyServiceKeyMap::x11KeyCode(keyCode);
    if (!x11KeyCode) {
        return InvalidHotKeyError;
    }
    const quint16 mask = x11Modifiers(modifiers);
    const quint32 combo = comboKey(*x11KeyCode, mask);

    if (!m_grabs.contains(combo)) {
        // Checked requests: all are sent first, then one round trip tells which failed.
        const QList<quint16> variants = lockVariants();
        QList<xcb_void_cookie_t> cookies;
        for (const quint16 variant : variants) {
            cookies << xcb_grab_key_checked(m_connection, 1, m_root, quint16(mask | variant), *x11KeyCode,
                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        }
        QList<quint16> grabbed;
        int status = NoError;
        for (qsizetype i = 0; i < cookies.size(); ++i) {
            if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookies[i])) {
                status = error->error_code == badAccess ? HotKeyExistsError : InvalidHotKeyError;
                std::free(error);
            } else {
                grabbed << variants[i];
            }
        }
        if (status != NoError) {
            // A refusal can be partial: give back the variants that were granted.
            ungrab(*x11KeyCode, mask, grabbed);
            xcb_flush(m_connection);
            return status;
        }
        m_grabVariants.insert(combo, variants);
    }

    const HotKeyRef ref = m_nextRef++;
    m_grabs[combo].append(Registration{ref, identifier});
    m_refs.insert(ref, combo);
    if (outRef != nullptr) {
        *outRef = ref;
    }
    return NoError;
}

int X11HotKeyService::unregisterHotKey(HotKeyRef ref) {
    const auto refIt = m_refs.find(ref);
    if (refIt == m_refs.end()) {
        return InvalidHotKeyError;
    }
    const quint32 combo = *refIt;
    m_refs.erase(refIt);
    QList<Registration>& registrations = m_grabs[combo];
    registrations.removeIf([ref](const Registration& registration) { return registration.ref == ref; });
    if (registrations.isEmpty()) {
        m_grabs.remove(combo);
        ungrab(static_cast<quint8>(combo >> 16), static_cast<quint16>(combo & 0xFFFF),
               m_grabVariants.take(combo));
        xcb_flush(m_connection);
    }
    return NoError;
}

void X11HotKeyService::ungrab(quint8 keyCode, quint16 modifiers, const QList<quint16>& variants) {
    for (const quint16 variant : variants) {
        xcb_ungrab_key(m_connection, keyCode, m_root, quint16(modifiers | variant));
    }
}

int X11HotKeyService::installEventHandler(EventHandler handler, HandlerRef* outRef) {
    const HandlerRef ref = m_nextHandler++;
    m_handlers.insert(ref, std::move(handler));
    if (outRef != nullptr) {
        *outRef = ref;
    }
    return NoError;
}

void X11HotKeyService::removeEventHandler(HandlerRef ref) {
    m_handlers.remove(ref);
}

bool X11HotKeyService::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const quint8 type = event->response_type & 0x7F;
    if (type == XCB_MAPPING_NOTIFY) {
        const auto* mapping = static_cast<const xcb_mapping_notify_event_t*>(message);
        if (mapping->request == XCB_MAPPING_MODIFIER) {
            updateNumLockMask(); // later grabs use the new mask
        }
        return false;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
        return false;
    }
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    if (key->event != m_root) {
        return false;
    }
    const quint16 state = key->state & relevantModifiers;
    if (!m_grabs.contains(comboKey(key->detail, state))) {
        return false;
    }
    if (type == XCB_KEY_PRESS) {
        dispatch(key->detail, state);
    }
    return true;
}

bool X11HotKeyService::dispatch(quint8 keyCode, quint16 state) {
    const QList<Registration> registrations = m_grabs.value(comboKey(keyCode, state));
    if (registrations.isEmpty()) {
        return false;
    }
    const HotKeyEvent event{KeyboardEventClass, HotKeyPressedKind, registrations.last().identifier};
    const auto handlers = m_handlers; // a handler may remove itself
    for (const auto& handler : handlers) {
        handler(event);
    }
    return true;
}
