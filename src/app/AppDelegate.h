#pragma once

#include "app/AppServices.h"
#include "app/PopupController.h"
#include "app/SandboxedPasteScriptRunner.h"
#include "app/TrayMenu.h"
#include "app/VLCloudKitClipboardCloud.h"
#include "capture/LastClipboardText.h"
#include "platform/GlobalEventMonitor.h"
#include "preferences/VLPreferences.h"
#include "protection/ProtectionLock.h"
#include "sync/CloudCredentialStore.h"
#include "sync/CloudShell.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CopyProtocol;
class Keyboard;
class PasteProtocol;
class Pasteboard;
class PortalPaste;
class SettingsWindowController;
struct SettingsServices;

// The application object: runs the start-up sequence and owns the parts of zeraz that live as
// long as it runs (settings, last clipboard text, protection lock, copy detector, paste
// trigger, tray menu, popup and settings windows, mouse monitors, cloud duties). It works
// with the services main built (AppServices) and connects the signals of the parts it owns.
// Everything here runs on the main thread.
//
// The operations are spread over a few files by subsystem: AppDelegate.cpp (start-up,
// capture, sleep/wake, launcher, mouse monitors, daily cleanup), AppDelegatePaste.cpp,
// AppDelegateCloud.cpp, AppDelegateWindows.cpp and AppDelegateSettings.cpp.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(const AppServices& services, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The application's short version string, suffix of the versioned state keys.
    static QString appVersion();

    // Platform callbacks.
    void applicationDidFinishLaunching();
    void receiveSleepNotification();
    void receiveWakeNotification();

    // The last clipboard text taken in or put back; first line of duplicate suppression.
    const std::optional<QString>& lastString() const { return m_lastString.value(); }
    // Locked while the protected entries are hidden; every launch starts locked.
    ProtectionLock& protectionLock() { return m_protectionLock; }
    // Whether outside clicks, the tray menu or showing the popup may close the settings window.
    bool canCloseSettings() const;

    // The show-history shortcut through the desktop, when it is used (for the settings screen).
    PortalPaste* portalPaste() const;

    // Capture.
    void setupCopy();
    void stopCopy();
    void clipboardDidChange();
    void mouseSelectionDidChange();
    // Makes the mouse selection when recording it is switched on (the platform's; none
    // leaves it unrecorded).
    void setMouseSelectionFactory(std::function<std::unique_ptr<Pasteboard>()> factory) {
        m_mouseSelectionFactory = std::move(factory);
    }
    Pasteboard* mouseSelection() const { return m_mouseSelection.get(); }
    CopyProtocol* mouseSelectionCopy() const { return m_mouseSelectionCopy.get(); }

    // Start-up steps.
    void seedLastString();
    void stopLauncher();
    void setupCloud();

    // Global mouse monitors that dismiss the windows on clicks elsewhere.
    void addMouseMonitors();
    void removeMouseMonitors();

    // Tray item, menu and window switching.
    void setupStatusItem();
    void updateShowClipboardsTitle();
    void rateApp();
    void showClipboards();
    void hideClipboards();
    void showSettings();
    void dismissWindows();

    // Paste trigger and the keyboard navigation while the popup is open (AppDelegatePaste.cpp):
    // setupKeyboard takes the navigation keys when enableKeyboardNavigation is on and hands
    // each key to the popup; stopKeyboard gives them back.
    void setupPaste();
    void setupKeyboard();
    void stopKeyboard();
    Keyboard* keyboard() const { return m_keyboard.get(); }

    // Cloud duties (AppDelegateCloud.cpp).
    void syncWithCloud();
    void syncSnippetsIfNeeded();
    void reconfigureCloud();
    void handleIcloudButton();

    // Scheduled maintenance.
    void cleanupIfNeeded();

    // Read access for tests and the other parts of the application object.
    UserSettings& settings() { return m_settings; }
    AppStatusStore& appDefaults() { return m_appDefaults; }
    CopyProtocol* copy() const { return m_copy.get(); }
    PasteProtocol* paste() const { return m_paste.get(); }
    PopupController& popup() { return m_popup; }
    TrayMenu& trayMenu() { return m_trayMenu; }
    SettingsWindowController* settingsWindowController() const { return m_settingsWindowController.get(); }
    std::optional<GlobalMonitorToken> leftMouseDownEvent() const { return m_leftMouseDownEvent; }
    std::optional<GlobalMonitorToken> rightMouseDownEvent() const { return m_rightMouseDownEvent; }

private:
    PopupServices popupServices();
    SettingsServices settingsServices();
    void closeSettings();
    void watchPopupDeactivation();
    void setupMouseSelectionCopy();
    void startMouseSelectionCopy();
    void runIntake(Pasteboard& pasteboard);

    AppServices m_services;
    UserSettings m_settings;
    AppStatusStore m_appDefaults;
    LastClipboardText m_lastString;
    ProtectionLock m_protectionLock;
    CloudCredentialStore m_credentials;
    VLCloudKitClipboardCloud m_clipboardCloud;
    SandboxedPasteScriptRunner m_pasteScript;
    CloudShell m_cloudShell;
    PopupController m_popup;
    TrayMenu m_trayMenu;
    std::shared_ptr<SettingsWindowController> m_settingsWindowController;
    std::shared_ptr<CopyProtocol> m_copy;
    // The mouse selection and its detector, while recording it is switched on.
    std::function<std::unique_ptr<Pasteboard>()> m_mouseSelectionFactory;
    std::unique_ptr<Pasteboard> m_mouseSelection;
    std::shared_ptr<CopyProtocol> m_mouseSelectionCopy;
    std::shared_ptr<PasteProtocol> m_paste;
    std::shared_ptr<Keyboard> m_keyboard;
    std::optional<GlobalMonitorToken> m_leftMouseDownEvent;
    std::optional<GlobalMonitorToken> m_rightMouseDownEvent;
};
