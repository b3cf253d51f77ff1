#pragma once

#include <QtGlobal>

#include <optional>

// Virtual key codes (the numbering zeraz stores) to X11 key codes by physical key
// position: the USB HID usage of each key and its evdev code, X11 key code = evdev + 8.
class X11HotKeyServiceKeyMap final {
public:
    static std::optional<quint8> x11KeyCode(quint32 virtualKeyCode);
    static std::optional<quint32> virtualKeyCode(quint32 x11KeyCode);
};
