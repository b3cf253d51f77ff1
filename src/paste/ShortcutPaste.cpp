/*
 * Reads the stored show-history shortcut, falling back to a default for out-of-range values, and
 * registers it with the shortcut monitor for the object's lifetime, so each press calls onPaste.
 */
#include "paste/ShortcutPaste.h"

#include "platform/Log.h"
#include "preferences/VLPreferences.h"
#include "shortcuts/ShortcutMonitor.h"

#include <QPointer>
#include <QSet>

namespace {
// Virtual key codes are 0 to 127; modifier flags live in the low 24 bits.
constexpr int maximumKeyCode = 127;
constexpr int maximumModifierFlags = 0xFFFFFF;
constexpr int defaultKeyCode = 9;
constexpr int defaultModifierFlags = 0x80000;
} // namespace

Shortcut ShortcutPaste::storedShortcut(UserDefaults& defaults) {
    const UserSettings settings(defaults);
    const int keyCode = settings.getInt(UserPreferences::pasteKey);
    const int modifierFlags = settings.getInt(UserPreferences::pasteModifierKey);
    // Example: a key code of 128 or -1, or modifier flags above 0xFFFFFF, selects the default
    // shortcut.
    if (keyCode < 0 || keyCode > maximumKeyCode || modifierFlags < 0 ||
        modifierFlags > maximumModifierFlags) {
        // The set lives for the whole process, so each distinct invalid pair is logged once,
        // however often the shortcut is read.
        static QSet<QPair<int, int>> reported;
        if (!reported.contains({keyCode, modifierFlags})) {
            reported.insert({keyCode, modifierFlags});
            Log::print(
                QStringLiteral("Stored show-history shortcut (key code %1, modifier flags %2) is not valid; "
                               "using the default")
                    .arg(keyCode)
                    .arg(modifierFlags));
        }
        return Shortcut(defaultKeyCode, defaultModifierFlags);
    }
    return Shortcut(static_cast<quint64>(keyCode), static_cast<quint64>(modifierFlags));
}

ShortcutPaste::ShortcutPaste(ShortcutMonitor* monitor)
    : m_monitor(monitor), m_shortcut(storedShortcut(UserDefaults::standard())) {
    if (m_monitor != nullptr) {
        // The weak pointer turns a press that arrives after destruction into nothing, and a press
        // with no onPaste set is dropped.
        QPointer<ShortcutPaste> weakSelf(this);
        // The result is ignored: a refused shortcut simply never fires.
        m_monitor->registerShortcut(*m_shortcut, [weakSelf] {
            if (weakSelf && weakSelf->m_onPaste) {
                weakSelf->m_onPaste();
            }
        });
    }
}

ShortcutPaste::~ShortcutPaste() {
    if (m_monitor != nullptr) {
        // The same stored value that the constructor registered is unregistered here.
        m_monitor->unregisterShortcut(m_shortcut);
    }
}
