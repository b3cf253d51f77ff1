#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class LoginItems;

// The services the settings screen uses besides the preferences and the shell, gathered
// so that tests can replace them. `standard()` gives the application's own.
struct SettingsServices {
    // The label of a show-history preset: modifier symbols followed by the key's text.
    std::function<QString(int keyCode, int modifierFlags)> shortcutLabel;
    // Whether the paste script is in place (an executable paste.sh in the scripts folder).
    std::function<bool()> isPasteScriptInstalled;
    // Opens a page in the default browser.
    std::function<void(const QUrl&)> openUrl;
    // The cloud password in the Secret Service (never in the settings file).
    std::function<std::optional<QString>(const QString& key)> readSecret;
    std::function<bool(const QString& value, const QString& key)> writeSecret;
    std::function<bool(const QString& key)> removeSecret;
    LoginItems* loginItems = nullptr;
    // Lets go of the application's cached history popup, so that the next one is built
    // with the new settings (set by the application when it opens the screen).
    std::function<void()> releaseCachedPopup;

    // What the session allows, for the lines the screen shows about it (all empty in an X11
    // session, where everything works).
    struct Session {
        // One line on what works in this session.
        QString note;
        // Why the copy keystroke cannot be watched at all here (Wayland).
        QString copyKeystrokeUnavailable;
        // Where the show-history shortcut is the desktop's: what the desktop bound, or how to
        // bind it by hand.
        QString showHistory;
    };
    std::function<Session()> session;

    static SettingsServices standard();
    // The page the install button opens: the build-time address, or else the page shipped
    // with zeraz (installed copy first, then the source tree's).
    static QUrl pasteScriptHelpUrl();
};
