#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

// The identifier a hotkey is registered under: the owner's four-character signature and a
// number the owner chooses. Presses come back carrying the same pair.
struct HotKeyIdentifier {
    quint32 signature = 0;
    quint32 id = 0;
};

// One event delivered by the hotkey service. Only hotkey presses carry an identifier.
struct HotKeyEvent {
    quint32 eventClass = 0;
    quint32 eventKind = 0;
    std::optional<HotKeyIdentifier> hotKeyID;
};

// System-wide hotkeys: while a combination is registered, its presses are taken from
// whatever application is in front and delivered to this process instead.
//
// Key codes and modifiers are the stored, platform-independent ones (virtual key codes,
// the hotkey modifier bits below); each implementation translates them at its edge.
class HotKeyService {
public:
    using HotKeyRef = quint64;
    using HandlerRef = quint64;
    using EventHandler = std::function<void(const HotKeyEvent&)>;

    // Event class and kind of a hotkey press ('keyb', 5).
    static constexpr quint32 KeyboardEventClass = 0x6B657962;
    static constexpr quint32 HotKeyPressedKind = 5;

    // Modifier bits of a registration.
    static constexpr quint32 CommandKey = 0x100;
    static constexpr quint32 ShiftKey = 0x200;
    static constexpr quint32 OptionKey = 0x800;
    static constexpr quint32 ControlKey = 0x1000;

    // Status codes: 0 is success.
    static constexpr int NoError = 0;
    static constexpr int HotKeyExistsError = -9878;
    static constexpr int InvalidHotKeyError = -9874;
    static constexpr int NotAvailableError = -9860;

    virtual ~HotKeyService() = default;

    // Registers the combination; on success stores the reference in `outRef` and returns 0.
    virtual int registerHotKey(quint32 keyCode, quint32 modifiers, HotKeyIdentifier identifier,
                               HotKeyRef* outRef) = 0;
    // Stops delivery for the registration. Returns 0 when it existed.
    virtual int unregisterHotKey(HotKeyRef ref) = 0;

    // Handlers run on the main thread, inside the platform's event handling.
    virtual int installEventHandler(EventHandler handler, HandlerRef* outRef) = 0;
    virtual void removeEventHandler(HandlerRef ref) = 0;
};
