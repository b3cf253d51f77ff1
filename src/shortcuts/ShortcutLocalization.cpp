/*
 * Backs ShortcutLocalization with a fixed table from each English text to the text shown. All
 * entries but one map to themselves. The exception keeps a key that names the System Preferences
 * panel but shows a text pointing to the desktop's keyboard settings. Callers must therefore pass
 * that key verbatim, including its newline.
 */
#include "shortcuts/ShortcutLocalization.h"

#include <QHash>

namespace {

// English is the only language shipped; the table is built once per process.
const QHash<QString, QString>& table() {
    // A function-local static, which C++ initializes exactly once even when several threads call
    // at the same time.
    static const QHash<QString, QString> strings = [] {
        QHash<QString, QString> t;
        const auto same = [&t](const char* text) {
            t.insert(QString::fromUtf8(text), QString::fromUtf8(text));
        };
        same("Space");
        same("Shortcut set");
        same("Shortcut cleared");
        same("Click to record new shortcut");
        same("Delete shortcut");
        same("keyboard shortcut");
        same("To record a new shortcut, click this button, and then type the new shortcut, or press "
             "delete to clear an existing shortcut.");
        same("The key combination %@ cannot be used");
        same("OK");
        same("Type New Shortcut");
        same("Use Old Shortcut");
        same("Record Shortcut");
        same("Cancel");
        same("Type Shortcut");
        same("This shortcut cannot be used because it is already used by the menu item \u2018%@\u2019.");
        // Linux desktops keep their global shortcuts in their own keyboard settings.
        t.insert(
            QString::fromUtf8(
                "This combination cannot be used because it is already used by a system-wide "
                "keyboard shortcut.\nIf you really want to use this key combination, most "
                "shortcuts can be changed in the Keyboard & Mouse panel in System Preferences."),
            QString::fromUtf8("This combination cannot be used because it is already used by a system-wide "
                              "keyboard shortcut.\nIf you really want to use this key combination, most "
                              "shortcuts can be changed in the keyboard settings of your desktop."));
        return t;
    }();
    return strings;
}

} // namespace

QString ShortcutLocalization::localized(const QString& key, const char* /*comment*/) {
    // The lookup is an exact string match, so a key that differs only in punctuation or whitespace
    // also gets "XXX".
    return table().value(key, QStringLiteral("XXX"));
}
