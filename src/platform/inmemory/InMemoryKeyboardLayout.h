#pragma once

#include "platform/KeyboardLayout.h"

#include <QHash>

// A keyboard layout held in memory: by default the characters of a US layout, so that
// unit tests see V for key code 9. Tests can change single keys or drop the layout.
class InMemoryKeyboardLayout final : public KeyboardLayout {
public:
    InMemoryKeyboardLayout();

    std::optional<QString> displayString(quint32 virtualKeyCode) const override;
    std::optional<quint32> virtualKeyCode(quint32 nativeScanCode) const override;

    void setCharacter(quint32 virtualKeyCode, const QString& text) {
        m_characters.insert(virtualKeyCode, text);
    }
    // Without a layout every key translates to nothing at all (absent).
    void setAvailable(bool available) { m_available = available; }
    // Native scan codes are the virtual key codes plus this offset.
    static constexpr quint32 ScanCodeOffset = 1000;

private:
    QHash<quint32, QString> m_characters;
    bool m_available = true;
};
