#pragma once

#include <QString>

#include <optional>

// The current keyboard layout, for showing a key as the character it types.
class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;

    // What the key with this virtual key code types with no modifiers in the current
    // layout. Absent when there is no layout at all; empty when the key types nothing
    // (a modifier key, a key the layout does not have).
    virtual std::optional<QString> displayString(quint32 virtualKeyCode) const = 0;

    // The virtual key code of a key from the platform's own key code (the scan code a
    // key event carries); absent for keys that have none.
    virtual std::optional<quint32> virtualKeyCode(quint32 nativeScanCode) const = 0;

    // The layout the application uses (set at start-up; tests set an in-memory one).
    static KeyboardLayout* current();
    static void setCurrent(KeyboardLayout* layout);
};
