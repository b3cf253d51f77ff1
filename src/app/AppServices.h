#pragma once

#include "sync/CloudShell.h"

#include <QString>

class AccessibilityTrust;
class CloudConnectionTester;
class GlobalShortcuts;
class CoreDataRepository;
class GlobalEventMonitor;
class KeychainWrapper;
class LoginItems;
class PasswordSuggestion;
class Pasteboard;
class SessionEvents;
class ShortcutMonitor;
class VLCloudKit;
class VLCloudKitSynchronizer;
class Workspace;

// The long-lived services of the application, built once by main (tests build their own) in
// one order and handed to the application object, which passes each on to the parts that need
// it. They all outlive the application object.
struct AppServices {
    Pasteboard& pasteboard;
    GlobalEventMonitor& eventMonitor;
    AccessibilityTrust& accessibilityTrust;
    SessionEvents& sessionEvents;
    Workspace& workspace;
    LoginItems& loginItems;
    // The application's items in the secret store (PIN, cloud password).
    KeychainWrapper& keychain;
    // Null when the platform suggests no passwords.
    PasswordSuggestion* passwordSuggestion;
    CoreDataRepository& repository;
    VLCloudKit& cloud;
    VLCloudKitSynchronizer& synchronizer;
    // The private database of the cloud account configured now.
    CloudShell::DatabaseFactory accountDatabase;
    // The settings screen's "test connection", through the same client as sync.
    CloudConnectionTester& connectionTester;
    // Null when global shortcuts cannot be had (no hotkey service): no shortcut ever fires.
    ShortcutMonitor* shortcutMonitor;

    // What the session allows (a Wayland session differs from X11 in all four).
    struct Session {
        // Where the clipboard announces each copy itself (a compositor's data-control protocol),
        // copies are detected from those announcements: no polling, and no keystroke watching,
        // which Wayland does not allow.
        bool copyFromClipboardAnnouncements = false;
        // Where applications cannot grab keys, the show-history shortcut goes through the
        // desktop's global shortcuts. Null: the shortcut monitor's hotkeys.
        GlobalShortcuts* globalShortcuts = nullptr;
        // Where no global mouse events exist, the popup goes when it loses the focus.
        bool dismissPopupOnDeactivation = false;
        // One line on what works in this session, for the settings screen (empty: everything).
        QString note = {};
    };
    Session session = {};
};
