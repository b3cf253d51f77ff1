#pragma once

#include "platform/LoginItems.h"

// Login items as XDG autostart entries: enabling an item writes
// $XDG_CONFIG_HOME/autostart/<identifier>.desktop, which starts the launcher program
// at login; disabling removes that file. Success is whether the file was written or
// removed (a missing file counts as removed).
class XdgAutostartLoginItems final : public LoginItems {
public:
    // `launcherProgram` is the absolute path of the program the entry starts; empty means
    // zeraz-launcher beside the running program, or else the one found on PATH.
    explicit XdgAutostartLoginItems(QString launcherProgram = QString());

    bool setEnabled(const QString& identifier, bool enabled) override;
    bool isEnabled(const QString& identifier) const override;

    // $XDG_CONFIG_HOME/autostart (or ~/.config/autostart).
    static QString autostartDirectory();
    static QString entryPath(const QString& identifier);
    // The text of the desktop entry that starts `program`.
    static QByteArray desktopEntry(const QString& program);

private:
    QString launcherProgram() const;

    QString m_launcherProgram;
};
