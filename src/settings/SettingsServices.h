#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class AccessibilityTrust;
class CloudConnectionTester;
class CloudCredentialStore;
class LoginItems;

// The services the settings screen works with besides the preferences. The application owns
// them and hands the screen this set each time it opens it; tests hand in their own.
struct SettingsServices {
    // Whether the copy keystroke can be watched.
    AccessibilityTrust& accessibilityTrust;
    // Launch at login.
    LoginItems& loginItems;
    // The cloud password, kept in the secret store only (never in the settings file).
    CloudCredentialStore& credentials;
    // "test connection": through the same client, and the same guards, as sync.
    CloudConnectionTester& connectionTester;
    // The label of a show-history preset: modifier symbols followed by the key's text.
    std::function<QString(int keyCode, int modifierFlags)> shortcutLabel = &SettingsServices::presetLabel;
    // Whether the paste script is in place (an executable paste.sh in the scripts folder).
    std::function<bool()> isPasteScriptInstalled = {};
    // Opens a page in the default browser.
    std::function<void(const QUrl&)> openUrl = {};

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
    std::function<Session()> session = {};

    // The preset's label as the shortcut shows it, with the keys' own texts where no keyboard
    // layout can be read.
    static QString presetLabel(int keyCode, int modifierFlags);
    // The page the install button opens: the build-time address, or else the page shipped
    // with zeraz (installed copy first, then the source tree's).
    static QUrl pasteScriptHelpUrl();
};
