#pragma once

#include <QString>

#include <cstdint>
#include <memory>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

// Key codes to key symbols and text through xkbcommon, following the keyboard's layout
// (rebuilt when the keymap changes, layout group tracked from XKB state notifications).
class X11KeySymbols final {
public:
    X11KeySymbols();
    ~X11KeySymbols();
    X11KeySymbols(const X11KeySymbols&) = delete;
    X11KeySymbols& operator=(const X11KeySymbols&) = delete;

    bool isValid() const { return m_keymap != nullptr; }

    // The key symbol at shift level 0 of the effective layout (0 when unknown).
    uint32_t keysymAtLevel0(uint32_t keyCode) const;
    // What the key types without modifiers, or an empty text.
    QString charactersIgnoringModifiers(uint32_t keyCode) const;

    // Looks at an X event; updates the keymap or layout when it is an XKB notification.
    void handleEvent(const void* xcbEvent);

private:
    void rebuild();

    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;
    int32_t m_deviceId = -1;
    uint8_t m_xkbEventBase = 0;
};
