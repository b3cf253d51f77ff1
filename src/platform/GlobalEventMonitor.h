#pragma once

#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

// Kinds of events a global monitor can watch: keys typed in other applications and mouse
// presses outside this application's windows.
enum class GlobalEventType { KeyDown, KeyUp, LeftMouseDown, RightMouseDown };

// Modifier flags in the form the rest of zeraz stores and compares: device-independent
// flags in the high bits and device-dependent (left/right) bits in the low ones. The
// platform's primary shortcut modifier (Control on Linux) reports the Command flag, so the
// copy keystroke left Control + C arrives with exactly `leftCommandOnly`.
namespace ModifierFlags {
inline constexpr quint64 shift = 0x20000;
inline constexpr quint64 control = 0x40000;
inline constexpr quint64 option = 0x80000;
inline constexpr quint64 command = 0x100000;
// Always set on key events.
inline constexpr quint64 nonCoalesced = 0x100;
inline constexpr quint64 deviceLeftControl = 0x1;
inline constexpr quint64 deviceLeftShift = 0x2;
inline constexpr quint64 deviceRightShift = 0x4;
inline constexpr quint64 deviceLeftCommand = 0x8;
inline constexpr quint64 deviceRightCommand = 0x10;
inline constexpr quint64 deviceLeftOption = 0x20;
inline constexpr quint64 deviceRightOption = 0x40;
inline constexpr quint64 deviceRightControl = 0x2000;
// 1048840: the left Command key (left Control on Linux) is the only modifier held.
inline constexpr quint64 leftCommandOnly = command | nonCoalesced | deviceLeftCommand;
} // namespace ModifierFlags

// One event seen by a global monitor.
struct GlobalEvent {
    GlobalEventType type = GlobalEventType::KeyDown;
    // Modifiers held when the event happened (see ModifierFlags).
    quint64 modifierFlags = 0;
    // Key events: what the key types without modifiers ("c" for the C key on a US layout).
    QString charactersIgnoringModifiers;
    // Key events: the platform's key code.
    quint32 keyCode = 0;
    // Mouse events: pointer position on the screen.
    QPoint location;
};

using GlobalMonitorToken = quint64;

// System-wide event monitors. Handlers run on the main thread, after the event was
// delivered elsewhere; they cannot change or swallow it.
class GlobalEventMonitor {
public:
    using Handler = std::function<void(const GlobalEvent&)>;

    virtual ~GlobalEventMonitor() = default;

    // Installs a monitor for one kind of event; none when the platform refuses.
    virtual std::optional<GlobalMonitorToken> addGlobalMonitor(GlobalEventType type, Handler handler) = 0;
    virtual void removeMonitor(GlobalMonitorToken token) = 0;
};
