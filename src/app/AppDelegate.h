#pragma once

#include "app/AppShell.h"
#include "platform/GlobalEventMonitor.h"
#include "preferences/VLPreferences.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class ClipboardsWindowController;
class GlobalShortcuts;
class PortalPaste;
class CloudShell;
class CopyProtocol;
class Key;
class Keyboard;
class PasteProtocol;
class Pasteboard;
class QMenu;
class QSystemTrayIcon;
class SettingsWindowController;

// The application object: runs the start-up sequence and owns the long-lived parts of
// zeraz (settings, copy detector, paste trigger, tray item, windows, mouse monitors).
// Everything here runs on the main thread.
//
// The operations are spread over a few files by subsystem: AppDelegate.cpp (start-up,
// capture, sleep/wake, launcher, mouse monitors, daily cleanup), AppDelegatePaste.cpp,
// AppDelegateCloud.cpp, AppDelegateWindows.cpp and AppDelegateSettings.cpp.
class AppDelegate final : public QObject, public AppShell {
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // The application's short version string, suffix of the versioned state keys.
    static QString appVersion();

    // Platform callbacks.
    void applicationDidFinishLaunching();
    void receiveSleepNotification();
    void receiveWakeNotification();

    // AppShell
    std::optional<QString> lastString() const override { return m_lastString; }
    void setLastString(const std::optional<QString>& text) override { m_lastString = text; }
    bool isProtected() const override { return m_isProtected; }
    void setIsProtected(bool isProtected) override { m_isProtected = isProtected; }
    bool canCloseSettings() const override { return m_canCloseSettings; }
    void setCanCloseSettings(bool canClose) override { m_canCloseSettings = canClose; }
    void showClipboards() override;
    void hideClipboards() override;
    void showSettings() override;
    void dismissWindows() override;
    void setupCopy() override;
    void setupPaste() override;
    void syncWithCloud() override;
    void syncSnippetsIfNeeded() override;
    void reconfigureCloud() override;

    // Wayland sessions (set by main before start-up). Where the clipboard announces each
    // copy itself (data-control), copies are detected from those announcements: no polling,
    // and no keystroke watching, which Wayland does not allow.
    void setCopyFromClipboardAnnouncements(bool fromAnnouncements) {
        m_copyFromAnnouncements = fromAnnouncements;
    }
    // Where applications cannot grab keys, the show-history shortcut goes through the
    // desktop's global shortcuts.
    void setGlobalShortcuts(GlobalShortcuts* shortcuts) { m_globalShortcuts = shortcuts; }
    // Where no global mouse events exist, the popup goes when it loses the focus.
    void setDismissPopupOnDeactivation(bool dismiss) { m_dismissPopupOnDeactivation = dismiss; }
    // One line on what works in this session, for the settings screen (empty: everything).
    void setSessionNote(const QString& note) { m_sessionNote = note; }
    // The show-history shortcut through the desktop, when it is used (for the settings screen).
    PortalPaste* portalPaste() const;

    // Capture.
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
    void menuWillOpen();
    void handleOpenButton();
    void handlePreferencesButton();
    void handleIcloudButton();
    void handleRateButton();
    void handleQuitButton();
    void rateApp();

    // Scheduled maintenance.
    void cleanupIfNeeded();

    // Keyboard navigation while the popup is open (AppDelegatePaste.cpp): setupKeyboard takes
    // the navigation keys when enableKeyboardNavigation is on and hands each key to `onKey`
    // while the shell exists; stopKeyboard gives them back.
    void setupKeyboard(std::function<void(AppDelegate&, const Key&)> onKey);
    void stopKeyboard();
    Keyboard* keyboard() const { return m_keyboard.get(); }

    // Read access for tests and the other parts of the shell.
    UserSettings& settings() { return m_settings; }
    AppStatusStore& appDefaults() { return m_appDefaults; }
    CopyProtocol* copy() const { return m_copy.get(); }
    PasteProtocol* paste() const { return m_paste.get(); }
    std::optional<GlobalMonitorToken> leftMouseDownEvent() const { return m_leftMouseDownEvent; }
    std::optional<GlobalMonitorToken> rightMouseDownEvent() const { return m_rightMouseDownEvent; }

private:
    // Fields in the order of the application object's data model.

    // The desktop's tray host. Qt finds it itself (QSystemTrayIcon), so there is nothing to hold.
    QObject* m_bar = nullptr;
    std::shared_ptr<QSystemTrayIcon> m_item;
    std::shared_ptr<ClipboardsWindowController> m_clipboardsWindowController;
    // Never filled by the shell.
    std::shared_ptr<QObject> m_searchWindowController;
    std::shared_ptr<SettingsWindowController> m_settingsWindowController;
    UserSettings m_settings;
    AppStatusStore m_appDefaults;
    std::shared_ptr<CopyProtocol> m_copy;
    std::shared_ptr<PasteProtocol> m_paste;
    std::shared_ptr<Keyboard> m_keyboard;
    bool m_canCloseSettings = true;
    std::optional<QString> m_lastString;
    // One-shot timer that releases the cached popup controller.
    QPointer<QTimer> m_timer;
    std::optional<GlobalMonitorToken> m_leftMouseDownEvent;
    std::optional<GlobalMonitorToken> m_rightMouseDownEvent;
    bool m_isProtected = true;

    // The mouse selection and its detector, while recording it is switched on.
    std::function<std::unique_ptr<Pasteboard>()> m_mouseSelectionFactory;
    std::unique_ptr<Pasteboard> m_mouseSelection;
    std::shared_ptr<CopyProtocol> m_mouseSelectionCopy;
    void setupMouseSelectionCopy();
    void startMouseSelectionCopy();
    void runIntake(Pasteboard* pasteboard);

    // The tray menu (built by setupStatusItem).
    std::shared_ptr<QMenu> m_menu;

    // Wayland sessions (see setCopyFromClipboardAnnouncements and the two after it).
    bool m_copyFromAnnouncements = false;
    GlobalShortcuts* m_globalShortcuts = nullptr;
    bool m_dismissPopupOnDeactivation = false;
    QString m_sessionNote;

    // Cloud duties (AppDelegateCloud.cpp), created by setupCloud.
    std::shared_ptr<CloudShell> m_cloudShell;
    CloudShell& cloudShell();
};
