/*
 * Finds whether any action in a Qt menu tree already uses a shortcut, and installs that search as
 * the validator's main-menu check. Each action's key equivalent and modifier mask come from
 * explicit properties when present, and otherwise from the first key of its QAction shortcut.
 * ShortcutValidator::menuItemUsesShortcut then compares them. A submenu is searched before the
 * action that holds it, and the first hit stops the walk and fills the explanation with that
 * item's title.
 */
#include "shortcuts/ui/ShortcutMenuCheck.h"

#include "shortcuts/binding/ShortcutValidator.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QRegularExpression>

namespace {
const char* const keyEquivalentProperty = "keyEquivalent";
const char* const modifierMaskProperty = "keyEquivalentModifierMask";

QString titleOf(const QAction* action) {
    QString title = action->text();
    // This removes each single & mnemonic marker but keeps one & of a doubled pair. For example,
    // "Save &As" becomes "Save As" and "A && B" becomes "A & B".
    title.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return title;
}
} // namespace

QString ShortcutMenuCheck::keyEquivalent(const QAction* action) {
    const QVariant explicitEquivalent = action->property(keyEquivalentProperty);
    if (explicitEquivalent.isValid()) {
        return explicitEquivalent.toString();
    }
    const QKeySequence sequence = action->shortcut();
    if (sequence.isEmpty()) {
        return QString();
    }
    // Only the first key of a multi-key sequence counts.
    const int key = sequence[0].key();
    if (key >= Qt::Key_F1 && key <= Qt::Key_F19) {
        // Function keys map to consecutive private-use characters: F1 gives U+F704 and F3 gives
        // 0xF704 + 2 = U+F706.
        return QString(QChar(char16_t(0xF704 + (key - Qt::Key_F1))));
    }
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) {
        // Printable ASCII keys are lowered, so Qt::Key_S becomes "s". Any other key gives an empty
        // equivalent, which never matches.
        return QString(QChar(char16_t(key))).toLower();
    }
    return QString();
}

quint64 ShortcutMenuCheck::keyEquivalentModifierMask(const QAction* action) {
    const QVariant explicitMask = action->property(modifierMaskProperty);
    if (explicitMask.isValid()) {
        return explicitMask.toULongLong();
    }
    // An explicit key equivalent without a mask property means no modifiers; the QAction
    // shortcut's modifiers are not used.
    if (action->property(keyEquivalentProperty).isValid() || action->shortcut().isEmpty()) {
        return 0;
    }
    const Qt::KeyboardModifiers modifiers = action->shortcut()[0].keyboardModifiers();
    quint64 mask = 0;
    if (modifiers & Qt::ShiftModifier) {
        mask |= Shortcut::ShiftFlag;
    }
    if (modifiers & Qt::ControlModifier) {
        mask |= Shortcut::ControlFlag;
    }
    if (modifiers & Qt::AltModifier) {
        mask |= Shortcut::OptionFlag;
    }
    if (modifiers & Qt::MetaModifier) {
        mask |= Shortcut::CommandFlag;
    }
    return mask;
}

bool ShortcutMenuCheck::isShortcutTakenInMenu(const Shortcut& shortcut, const QMenu* menu,
                                              QString* explanation) {
    return menu != nullptr && isShortcutTakenInActions(shortcut, menu->actions(), explanation);
}

bool ShortcutMenuCheck::isShortcutTakenInActions(const Shortcut& shortcut, const QList<QAction*>& actions,
                                                 QString* explanation) {
    for (const QAction* action : actions) {
        if (action->menu() != nullptr && isShortcutTakenInMenu(shortcut, action->menu(), explanation)) {
            return true;
        }
        if (ShortcutValidator::menuItemUsesShortcut(shortcut, keyEquivalent(action),
                                                    keyEquivalentModifierMask(action))) {
            if (explanation != nullptr) {
                *explanation = ShortcutValidator::menuItemExplanation(titleOf(action));
            }
            return true;
        }
    }
    return false;
}

void ShortcutMenuCheck::installMainMenu(ShortcutValidator& validator, QMenu* mainMenu) {
    // The QPointer reads null once the menu is destroyed, and isShortcutTakenInMenu then reports
    // no match.
    QPointer<QMenu> menu(mainMenu);
    validator.setMainMenuCheck([menu](const Shortcut& shortcut, QString* explanation) {
        return isShortcutTakenInMenu(shortcut, menu.data(), explanation);
    });
}
