#pragma once

#include "platform/KeyboardLayout.h"

#include <QAbstractNativeEventFilter>

#include <memory>

#include <xcb/xcb.h>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

// The X server's current keyboard layout through xkbcommon: a key shows what it types at
// the first level of the effective layout group. The keymap is rebuilt when the server
// reports a new keyboard or keymap, and the group follows layout switches.
class XkbKeyboardLayout final : public KeyboardLayout, public QAbstractNativeEventFilter {
public:
    // Null unless the application runs on the xcb platform with the XKB extension.
    static std::unique_ptr<XkbKeyboardLayout> create();
    ~XkbKeyboardLayout() override;

    std::optional<QString> displayString(quint32 virtualKeyCode) const override;
    std::optional<quint32> virtualKeyCode(quint32 nativeScanCode) const override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // The text a dead key stands for (^ for dead_circumflex); empty for other keysyms.
    static QString deadKeySpacingCharacter(quint32 keysym);

private:
    XkbKeyboardLayout(xcb_connection_t* connection, xkb_context* context, quint8 eventBase);
    bool rebuildKeymap();

    xcb_connection_t* m_connection;
    xkb_context* m_context;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;
    qint32 m_deviceID = -1;
    quint8 m_eventBase;
};
