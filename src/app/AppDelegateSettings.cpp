// The settings window paths of the application object.
#include "app/AppDelegate.h"

#include "preferences/ui/SettingsServices.h"
#include "preferences/ui/SettingsWindowController.h"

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
