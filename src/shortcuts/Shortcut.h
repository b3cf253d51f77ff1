#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

// One keyboard shortcut: a virtual key code and the Shift, Control, Option and Command
// modifiers. The value never changes after construction.
//
// Key codes and modifier flags use the numbering zeraz stores (key code 9 is V, Option is
// 0x80000); the hotkey service and the keyboard layout translate them for the platform.
class Shortcut final {
public:
    // No key.
    static constexpr quint64 NotFound = 0x7FFFFFFFFFFFFFFFULL;

    static constexpr quint64 ShiftFlag = 0x20000;
    static constexpr quint64 ControlFlag = 0x40000;
    static constexpr quint64 OptionFlag = 0x80000;
    static constexpr quint64 CommandFlag = 0x100000;
    static constexpr quint64 ModifierMask = ShiftFlag | ControlFlag | OptionFlag | CommandFlag;

    // Flags beyond the four modifiers (Caps Lock, Function, device bits) are dropped.
    Shortcut(quint64 keyCode, quint64 modifierFlags);
    static Shortcut shortcutWithKeyCode(quint64 keyCode, quint64 modifierFlags) {
        return Shortcut(keyCode, modifierFlags);
    }

    quint64 keyCode() const { return m_keyCode; }
    quint64 modifierFlags() const { return m_modifierFlags; }

    // The key code and modifiers in the hotkey service's numbering.
    quint32 carbonKeyCode() const;
    quint32 carbonFlags() const;

    // ⌃⌥⇧⌘ glyphs of the present modifiers, in that order.
    QString modifierFlagsString() const;
    // The key alone: a fixed glyph or name, or what the key types in the current layout.
    QString keyCodeString() const;
    // Modifiers followed by the key, e.g. ⌥V.
    QString description() const { return modifierFlagsString() + keyCodeString(); }
    // The key as a menu item stores it: lower-case character, function-key character, or
    // a blank for Space; empty for other keys.
    QString keyCodeStringForKeyEquivalent() const;

    // A new value built through the constructor (so its flags are masked).
    Shortcut copy() const { return Shortcut(m_keyCode, m_modifierFlags); }

    bool operator==(const Shortcut& other) const = default;
    std::size_t hash() const { return static_cast<std::size_t>(m_keyCode + m_modifierFlags); }

    // Keyed archive with "KeyCode" (-1 for no key) and "ModifierFlags".
    QByteArray archivedData() const;
    // Reads an archive; flags are kept as stored. None for data that is not an archive.
    static std::optional<Shortcut> fromArchivedData(const QByteArray& data);

private:
    struct Unmasked {};
    Shortcut(quint64 keyCode, quint64 modifierFlags, Unmasked)
        : m_keyCode(keyCode), m_modifierFlags(modifierFlags) {}

    quint64 m_keyCode;
    quint64 m_modifierFlags;
};

inline size_t qHash(const Shortcut& shortcut, size_t seed = 0) {
    return qHash(static_cast<quint64>(shortcut.hash()), seed);
}

template <> struct std::hash<Shortcut> {
    std::size_t operator()(const Shortcut& shortcut) const noexcept { return shortcut.hash(); }
};
