#pragma once

#include "shortcuts/Shortcut.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Decides whether a shortcut the user typed may be used as a global shortcut, and whether
// something else (a system-wide shortcut, an item of the application's menu) already uses it.
class ShortcutValidator final {
public:
    // A system-wide shortcut as the desktop reports it (key code, hotkey-service modifiers).
    struct SymbolicHotKey {
        quint64 keyCode = 0;
        quint32 modifiers = 0;
        bool enabled = true;
    };
    // The desktop's system-wide shortcuts; none when they cannot be had.
    using SymbolicHotKeysProvider = std::function<std::optional<QList<SymbolicHotKey>>()>;
    // Looks the shortcut up in the application's main menu (installed by the widget layer).
    using MenuCheck = std::function<bool(const Shortcut&, QString* explanation)>;

    static ShortcutValidator& sharedValidator();

    bool allowAnyShortcutWithOptionModifier() const { return m_allowAnyShortcutWithOptionModifier; }
    void setAllowAnyShortcutWithOptionModifier(bool allow) { m_allowAnyShortcutWithOptionModifier = allow; }

    bool isShortcutValid(const Shortcut& shortcut) const;
    bool isShortcutAlreadyTakenBySystem(const Shortcut& shortcut, QString* explanation = nullptr) const;

    // The rule for one menu item: its key equivalent (upper case means Shift) and modifier mask.
    static bool menuItemUsesShortcut(const Shortcut& shortcut, const QString& keyEquivalent,
                                     quint64 modifierMask);
    static QString menuItemExplanation(const QString& itemTitle);

    // Linux desktops offer no list of their global shortcuts, so by default there is none
    // and only the menu check remains.
    void setSymbolicHotKeysProvider(SymbolicHotKeysProvider provider) {
        m_symbolicHotKeys = std::move(provider);
    }
    void setMainMenuCheck(MenuCheck check) { m_mainMenuCheck = std::move(check); }

private:
    bool m_allowAnyShortcutWithOptionModifier = false;
    SymbolicHotKeysProvider m_symbolicHotKeys;
    MenuCheck m_mainMenuCheck;
};
