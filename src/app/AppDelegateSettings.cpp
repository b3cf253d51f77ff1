// The settings window paths of the application object.
#include "app/AppDelegate.h"

#include "paste/PortalPaste.h"
#include "settings/SettingsServices.h"
#include "settings/SettingsWindowController.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

void AppDelegate::showSettings() {
    hideClipboards();
    if (m_canCloseSettings && m_settingsWindowController) {
        m_settingsWindowController.reset(); // closes the settings window
        removeMouseMonitors();
    }
    addMouseMonitors();
    QScreen* screen = QGuiApplication::screens().value(0, nullptr);

    QPointer<AppDelegate> self(this);
    SettingsServices services = SettingsServices::standard();
    // A changed setting that the popup reads when it is built: let the cached popup go.
    services.releaseCachedPopup = [self] {
        if (self == nullptr) {
            return;
        }
        self->m_clipboardsWindowController.reset();
        if (self->m_timer) {
            self->m_timer->stop();
            self->m_timer->deleteLater();
            self->m_timer = nullptr;
        }
    };
    services.session = [self] {
        SettingsServices::Session session;
        if (self == nullptr) {
            return session;
        }
        session.note = self->m_sessionNote;
        if (self->m_globalShortcuts == nullptr) {
            return session; // X11: keys and shortcuts work as everywhere
        }
        session.copyKeystrokeUnavailable =
            QStringLiteral("in a Wayland session no application sees the keys typed in another; copies are "
                           "detected from the clipboard itself");
        const PortalPaste* paste = self->portalPaste();
        if (paste != nullptr && paste->isBound()) {
            session.showHistory = paste->triggerDescription().isEmpty()
                                      ? QStringLiteral("The desktop binds the show-history shortcut.")
                                      : QStringLiteral("The desktop binds the show-history shortcut: %1.")
                                            .arg(paste->triggerDescription());
        } else {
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
    m_settingsWindowController = std::make_shared<SettingsWindowController>(std::move(services));
    // Closed through the window manager: the same as being closed by the shell.
    m_settingsWindowController->onUserClose = [self] {
        if (self != nullptr && self->m_canCloseSettings && self->m_settingsWindowController) {
            self->m_settingsWindowController.reset();
            self->removeMouseMonitors();
        }
    };
    m_settingsWindowController->setScreen(screen);
    m_settingsWindowController->placeWindow();
    m_settingsWindowController->showWindow();
}
