#include "platform/x11/X11GlobalEventMonitor.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11KeySymbols.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xinput.h>
#include <xkbcommon/xkbcommon.h>

namespace {

constexpr uint32_t kLeftButton = 1;
constexpr uint32_t kRightButton = 3;

// Flags a modifier key contributes while held; Control plays the role of Command, the
// platform's shortcut modifier, and Super that of Control.
quint64 modifierFlagsForKeysym(uint32_t keysym) {
    using namespace ModifierFlags;
    switch (keysym) {
    case XKB_KEY_Control_L:
        return command | deviceLeftCommand;
    case XKB_KEY_Control_R:
        return command | deviceRightCommand;
    case XKB_KEY_Shift_L:
        return shift | deviceLeftShift;
    case XKB_KEY_Shift_R:
        return shift | deviceRightShift;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Meta_L:
        return option | deviceLeftOption;
    case XKB_KEY_Alt_R:
    case XKB_KEY_Meta_R:
    case XKB_KEY_ISO_Level3_Shift:
        return option | deviceRightOption;
    case XKB_KEY_Super_L:
    case XKB_KEY_Hyper_L:
        return control | deviceLeftControl;
    case XKB_KEY_Super_R:
    case XKB_KEY_Hyper_R:
        return control | deviceRightControl;
    default:
        return 0;
    }
}

// Modifier and lock keys change flags; they do not type.
bool isModifierKeysym(uint32_t keysym) {
    return (keysym >= XKB_KEY_Shift_L && keysym <= XKB_KEY_Hyper_R) ||
           (keysym >= XKB_KEY_ISO_Lock && keysym <= XKB_KEY_ISO_Level5_Lock) ||
           keysym == XKB_KEY_Mode_switch || keysym == XKB_KEY_Num_Lock;
}

bool isKeyType(GlobalEventType type) {
    return type == GlobalEventType::KeyDown || type == GlobalEventType::KeyUp;
}

// True when the point lies on one of this application's visible windows.
bool hitsOwnWindow(const QPoint& point) {
    const QList<QWindow*> windows = QGuiApplication::topLevelWindows();
    for (const QWindow* window : windows) {
        if (window->isVisible() && window->frameGeometry().contains(point)) {
            return true;
        }
    }
    return false;
}

} // namespace

X11GlobalEventMonitor::X11GlobalEventMonitor(QObject* parent)
    : QObject(parent), m_xinputOpcode(X11Connection::xinput2Opcode()) {
    if (m_xinputOpcode != 0) {
        m_symbols = std::make_unique<X11KeySymbols>();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

X11GlobalEventMonitor::~X11GlobalEventMonitor() {
    if (m_xinputOpcode != 0) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        m_monitors.clear();
        updateSelection();
    }
}

std::optional<GlobalMonitorToken> X11GlobalEventMonitor::addGlobalMonitor(GlobalEventType type,
                                                                          Handler handler) {
    if (m_xinputOpcode == 0 || !handler) {
        return std::nullopt;
    }
    const GlobalMonitorToken token = m_nextToken++;
    m_monitors.emplace(token, Monitor{type, std::move(handler)});
    updateSelection();
    return token;
}

void X11GlobalEventMonitor::removeMonitor(GlobalMonitorToken token) {
    if (m_monitors.erase(token) > 0) {
        updateSelection();
    }
}

// Raw events are selected only while someone listens, so that an idle zeraz is not woken
// by every key the user types.
void X11GlobalEventMonitor::updateSelection() {
    xcb_connection_t* c = X11Connection::connection();
    const xcb_window_t root = X11Connection::rootWindow();
    if (c == nullptr || root == XCB_NONE) {
        return;
    }
    bool wantKeys = false;
    bool wantButtons = false;
    for (const auto& [token, monitor] : m_monitors) {
        wantKeys = wantKeys || isKeyType(monitor.type);
        wantButtons = wantButtons || !isKeyType(monitor.type);
    }
    uint32_t mask = 0;
    if (wantKeys) {
        mask |= XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE;
    }
    if (wantButtons) {
        mask |= XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
    }
    if (!wantKeys) {
        m_pressedModifiers.clear();
    }
    if (mask == 0 && !m_selected) {
        return;
    }
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
    xcb_input_xi_select_events(c, root, 1, &selection.head);
    xcb_flush(c);
    m_selected = mask != 0;
}

bool X11GlobalEventMonitor::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) {
    Q_UNUSED(result)
    if (eventType != "xcb_generic_event_t" || message == nullptr) {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC) {
        if (m_symbols) {
            m_symbols->handleEvent(message);
        }
        return false;
    }
    const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
    if (generic->extension != m_xinputOpcode || !m_selected) {
        return false;
    }
    switch (generic->event_type) {
    case XCB_INPUT_RAW_KEY_PRESS:
    case XCB_INPUT_RAW_KEY_RELEASE: {
        const auto* raw = static_cast<const xcb_input_raw_key_press_event_t*>(message);
        handleKey(raw->detail, generic->event_type == XCB_INPUT_RAW_KEY_PRESS,
                  (raw->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT) != 0);
        break;
    }
    case XCB_INPUT_RAW_BUTTON_PRESS:
        handleButton(static_cast<const xcb_input_raw_button_press_event_t*>(message)->detail);
        break;
    default:
        break;
    }
    // Others (Qt itself, other filters) may look at the event too.
    return false;
}

quint64 X11GlobalEventMonitor::currentFlags() const {
    quint64 flags = ModifierFlags::nonCoalesced;
    for (const quint64 modifier : m_pressedModifiers) {
        flags |= modifier;
    }
    return flags;
}

void X11GlobalEventMonitor::handleKey(quint32 keyCode, bool press, bool repeat) {
    const uint32_t keysym = m_symbols ? m_symbols->keysymAtLevel0(keyCode) : 0;
    if (isModifierKeysym(keysym)) {
        // Releases can arrive twice (one per device); removal is idempotent.
        if (press) {
            m_pressedModifiers.insert(keyCode, modifierFlagsForKeysym(keysym));
        } else {
            m_pressedModifiers.remove(keyCode);
        }
        return;
    }
    Q_UNUSED(repeat)
    if (QGuiApplication::focusWindow() != nullptr) {
        return; // typed into one of our own windows
    }
    GlobalEvent globalEvent;
    globalEvent.type = press ? GlobalEventType::KeyDown : GlobalEventType::KeyUp;
    globalEvent.modifierFlags = currentFlags();
    globalEvent.charactersIgnoringModifiers =
        m_symbols ? m_symbols->charactersIgnoringModifiers(keyCode) : QString();
    globalEvent.keyCode = keyCode;
    deliver(globalEvent);
}

void X11GlobalEventMonitor::handleButton(quint32 button) {
    if (button != kLeftButton && button != kRightButton) {
        return;
    }
    GlobalEvent globalEvent;
    globalEvent.type =
        button == kLeftButton ? GlobalEventType::LeftMouseDown : GlobalEventType::RightMouseDown;
    globalEvent.modifierFlags = currentFlags();
    globalEvent.location = QCursor::pos();
    if (hitsOwnWindow(globalEvent.location)) {
        return;
    }
    deliver(globalEvent);
}

// Handlers run from the event loop, not from inside the native event filter: they may
// show or hide windows, add or remove monitors.
void X11GlobalEventMonitor::deliver(const GlobalEvent& event) {
    QMetaObject::invokeMethod(
        this,
        [this, event] {
            QList<Handler> handlers;
            for (const auto& [token, monitor] : m_monitors) {
                if (monitor.type == event.type) {
                    handlers.append(monitor.handler);
                }
            }
            for (const Handler& handler : handlers) {
                handler(event);
            }
        },
        Qt::QueuedConnection);
}
