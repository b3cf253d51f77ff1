#pragma once

#include "shortcuts/Shortcut.h"

#include <QList>
#include <QPointer>
#include <QString>

class QAction;
class QMenu;
class ShortcutValidator;

// Looks a shortcut up in a Qt menu tree: an item takes it when its key equivalent and
// modifiers match (submenus first, depth first, in item order).
//
// An action's key equivalent is the "keyEquivalent" property when set (with the modifier
// flags in "keyEquivalentModifierMask"; upper case means Shift), else the first key of its
// QAction shortcut: Ctrl is Control, Alt is Option, Meta (Super) is Command.
class ShortcutMenuCheck final {
public:
    static bool isShortcutTakenInMenu(const Shortcut& shortcut, const QMenu* menu,
                                      QString* explanation = nullptr);
    static bool isShortcutTakenInActions(const Shortcut& shortcut, const QList<QAction*>& actions,
                                         QString* explanation = nullptr);

    // Makes `validator` check `mainMenu` (the application's tray or main menu) as well.
    static void installMainMenu(ShortcutValidator& validator, QMenu* mainMenu);

    static QString keyEquivalent(const QAction* action);
    static quint64 keyEquivalentModifierMask(const QAction* action);
};
