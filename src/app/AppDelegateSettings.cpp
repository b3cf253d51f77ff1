// The settings window paths of the application object.
#include "app/AppDelegate.h"

#include "paste/PortalPaste.h"
#include "paste/SandboxedAppleScript.h"
#include "settings/SettingsServices.h"
#include "settings/SettingsViewController.h"
#include "settings/SettingsWindowController.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

// Builds the services bundle for a new settings window; the session callback is run by the
// settings side when it asks, so it reads the delegate's state as it is at that moment.
SettingsServices AppDelegate::settingsServices() {
    SettingsServices services{m_services.accessibilityTrust, m_services.loginItems, m_credentials,
                              m_services.connectionTester};
    services.isPasteScriptInstalled = [] {
        return SandboxedAppleScript().isPasteScriptInstalled();
    };
    services.openUrl = [](const QUrl& url) {
        QDesktopServices::openUrl(url);
    };
    // The guard lets the callback outlive the delegate: once the delegate is gone it returns a
    // default Session with nothing filled in.
    const QPointer<AppDelegate> self(this);
    services.session = [self] {
        SettingsServices::Session session;
        if (self == nullptr) {
            return session;
        }
        session.note = self->m_services.session.note;
        if (self->m_services.session.globalShortcuts == nullptr) {
            return session; // X11: keys and shortcuts work as everywhere
        }
        session.copyKeystrokeUnavailable =
            QStringLiteral("in a Wayland session no application sees the keys typed in another; copies are "
                           "detected from the clipboard itself");
        // Null when the paste trigger is a ShortcutPaste, since portalPaste() is a dynamic_cast of
        // m_paste.
        const PortalPaste* paste = self->portalPaste();
        if (paste != nullptr && paste->isBound()) {
            // An empty trigger description gives the plain sentence; otherwise the description is
            // appended after a colon.
            session.showHistory = paste->triggerDescription().isEmpty()
                                      ? QStringLiteral("The desktop binds the show-history shortcut.")
                                      : QStringLiteral("The desktop binds the show-history shortcut: %1.")
                                            .arg(paste->triggerDescription());
        } else {
            // The reason in parentheses is prefixed only when a portal trigger exists and reports
            // one; the binding instructions follow in every unbound case.
            session.showHistory =
                (paste != nullptr && !paste->unavailableReason().isEmpty()
                     ? QStringLiteral("No desktop shortcut (%1). ").arg(paste->unavailableReason())
                     : QString()) +
                QStringLiteral(
                    "Bind a key to the command \"zeraz toggle\" in your desktop:\n"
                    "sway: bindsym Mod1+v exec zeraz toggle\n"
                    "Hyprland: bind = ALT, V, exec, zeraz toggle\n"
                    "KDE Plasma: System Settings \u203a Shortcuts \u203a Add New \u203a Command or Script");
        }
        return session;
    };
    return services;
}

// Hides the popup and closes any settings window before building a fresh one, then installs the
// mouse monitors so that a click elsewhere dismisses it.
void AppDelegate::showSettings() {
    hideClipboards();
    closeSettings();
    addMouseMonitors();
    // value() yields null when no screen is attached, and the null is passed to setScreen as it
    // is.
    QScreen* screen = QGuiApplication::screens().value(0, nullptr);

    m_settingsWindowController = std::make_shared<SettingsWindowController>(settingsServices());
    SettingsViewController* screenContent = m_settingsWindowController->contentViewController();
    // Closing the settings content goes back to the history popup rather than to nothing.
    connect(screenContent, &SettingsViewController::closeRequested, this, &AppDelegate::showClipboards);
    connect(screenContent, &SettingsViewController::hotkeyChanged, this, &AppDelegate::setupPaste);
    connect(screenContent, &SettingsViewController::copyMethodChanged, this, &AppDelegate::setupCopy);
    connect(screenContent, &SettingsViewController::cloudSyncRequested, this, &AppDelegate::syncWithCloud);
    connect(screenContent, &SettingsViewController::cloudAccountChanged, this,
            &AppDelegate::reconfigureCloud);
    // A changed setting that the popup reads when it is built: let the kept popup go.
    connect(screenContent, &SettingsViewController::popupSettingsChanged, &m_popup,
            &PopupController::release);
    // Closed through the window manager: the same as being closed by the application.
    connect(m_settingsWindowController.get(), &SettingsWindowController::userClosed, this,
            &AppDelegate::closeSettings);
    // The screen is set before placeWindow, so the window is placed on that screen before it is
    // shown.
    m_settingsWindowController->setScreen(screen);
    m_settingsWindowController->placeWindow();
    m_settingsWindowController->showWindow();
}
