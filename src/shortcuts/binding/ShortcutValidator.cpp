/*
 * Decides whether a recorded shortcut is allowed, and whether a system-wide hotkey or the
 * installed menu check already uses it. isShortcutValid applies fixed key-code and modifier rules,
 * and one switchable setting relaxes the rule for Option. isShortcutAlreadyTakenBySystem asks the
 * optional hotkey provider first and then the menu check; each writes a localized explanation when
 * a pointer is given. The two static helpers hold the rule for one menu item and its message,
 * which the widget layer uses while walking a menu.
 */
#include "shortcuts/binding/ShortcutValidator.h"

#include "shortcuts/ShortcutLocalization.h"

namespace {
// The first twelve codes are the ones virtualKeyOfQtKey in ShortcutView assigns to Qt::Key_F1
// through Key_F12. Any key in this set is valid even with no modifiers.
bool isFunctionKey(quint64 keyCode) {
    switch (keyCode) {
    case 122:
    case 120:
    case 99:
    case 118:
    case 96:
    case 97:
    case 98:
    case 100:
    case 101:
    case 109:
    case 103:
    case 111:
    case 105:
    case 107:
    case 113:
    case 106:
    case 64:
    case 79:
    case 80:
    case 90:
        return true;
    default:
        return false;
    }
}
} // namespace

ShortcutValidator& ShortcutValidator::sharedValidator() {
    static ShortcutValidator validator;
    return validator;
}

bool ShortcutValidator::isShortcutValid(const Shortcut& shortcut) const {
    const quint64 keyCode = shortcut.keyCode();
    const quint64 flags = shortcut.modifierFlags();
    if (isFunctionKey(keyCode)) {
        return true;
    }
    // The tests run in order. Function keys pass. No modifiers fails. Control or Command suffices.
    // Shift alone fails. Option, with or without Shift, passes only for codes 49 and 53 unless the
    // setting allows all.
    if (flags == 0) {
        return false;
    }
    if (flags & (Shortcut::ControlFlag | Shortcut::CommandFlag)) {
        return true;
    }
    if (!(flags & Shortcut::OptionFlag)) {
        return false;
    }
    // ShortcutView maps Space to 49 and Escape to 53.
    if (keyCode == 49 || keyCode == 53) {
        return true;
    }
    return m_allowAnyShortcutWithOptionModifier;
}

bool ShortcutValidator::isShortcutAlreadyTakenBySystem(const Shortcut& shortcut, QString* explanation) const {
    if (m_symbolicHotKeys) {
        if (const auto hotKeys = m_symbolicHotKeys()) {
            for (const SymbolicHotKey& hotKey : *hotKeys) {
                // A hotkey matches only when it is enabled and its modifiers equal carbonFlags
                // exactly, so a hotkey with extra modifiers is not a match.
                if (hotKey.keyCode == shortcut.keyCode() && hotKey.modifiers == shortcut.carbonFlags() &&
                    hotKey.enabled) {
                    if (explanation != nullptr) {
                        *explanation = ShortcutLocalization::localized(
                            QStringLiteral(
                                "This combination cannot be used because it is already used by a "
                                "system-wide keyboard shortcut.\nIf you really want to use this key "
                                "combination, most shortcuts can be changed in the Keyboard & Mouse "
                                "panel in System Preferences."),
                            "Message for alert when shortcut is already used by the system");
                    }
                    return true;
                }
            }
        }
    }
    // This is reached when no provider is installed, when the provider returns none, or when no
    // enabled hotkey matched.
    return m_mainMenuCheck ? m_mainMenuCheck(shortcut, explanation) : false;
}

bool ShortcutValidator::menuItemUsesShortcut(const Shortcut& shortcut, const QString& keyEquivalent,
                                             quint64 modifierMask) {
    const QString equivalent = shortcut.keyCodeStringForKeyEquivalent();
    // For example, an equivalent "S" with a Command mask lowers to "s". If that equals the
    // shortcut's equivalent, Shift is added below, so only Command+Shift on that key matches.
    if (keyEquivalent.isEmpty() || keyEquivalent.toLower() != equivalent) {
        return false;
    }
    quint64 mask = modifierMask;
    if (keyEquivalent != equivalent) {
        mask |= Shortcut::ShiftFlag; // an upper-case key equivalent means Shift
    }
    return (mask & Shortcut::ModifierMask) == shortcut.modifierFlags();
}

QString ShortcutValidator::menuItemExplanation(const QString& itemTitle) {
    QString text = ShortcutLocalization::localized(
        QStringLiteral(
            "This shortcut cannot be used because it is already used by the menu item \u2018%@\u2019."),
        "Message for alert when shortcut is already used");
    return text.replace(QStringLiteral("%@"), itemTitle);
}
