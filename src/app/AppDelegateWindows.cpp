// The tray item with its menu, and the switching of the history popup.
#include "app/AppDelegate.h"

#include "paste/Keyboard.h"
#include "presentation/BorderlessWindow.h"
#include "presentation/ClipboardsWindowController.h"
#include "settings/SettingsWindowController.h"
#include "sync/VLCloudKitSynchronizer.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <functional>

namespace {

// Calls `onDeactivated` (from the event loop) when the watched window loses the focus while
// it is shown: where no global mouse events exist, that is how a click elsewhere shows.
// Losing the focus because the window was hidden does not count.
class DeactivationWatch final : public QObject {
public:
    static constexpr const char* Name = "deactivationWatch";

    DeactivationWatch(QWidget* window, std::function<void()> onDeactivated)
        : QObject(window), m_window(window), m_onDeactivated(std::move(onDeactivated)) {
        setObjectName(QLatin1String(Name));
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::WindowDeactivate && m_window->isVisible()) {
            QTimer::singleShot(0, this, m_onDeactivated);
        }
        return false;
    }

private:
    QWidget* m_window;
    std::function<void()> m_onDeactivated;
};

} // namespace

void AppDelegate::setupStatusItem() {
    m_trayMenu.setup();
}

void AppDelegate::updateShowClipboardsTitle() {
    m_trayMenu.updateShowClipboardsTitle();
}

void AppDelegate::rateApp() {
    m_trayMenu.rateApp();
}

bool AppDelegate::canCloseSettings() const {
    return !m_settingsWindowController || m_settingsWindowController->canClose();
}

// Closes the settings window unless it must stay (its alert waits for an answer).
void AppDelegate::closeSettings() {
    if (canCloseSettings() && m_settingsWindowController) {
        m_settingsWindowController.reset(); // closes the settings window
        removeMouseMonitors();
    }
}

void AppDelegate::showClipboards() {
    closeSettings();
    hideClipboards();
    cleanupIfNeeded();

    // The screen the user works on: the one under the pointer.
    m_popup.show(QGuiApplication::screenAt(QCursor::pos()));
    watchPopupDeactivation();
    if (m_services.synchronizer.isSyncing()) {
        m_popup.showProgress(true);
    }
    addMouseMonitors();
    setupKeyboard();
}

// Where no global mouse events exist (Wayland), the popup goes when it loses the focus.
void AppDelegate::watchPopupDeactivation() {
    ClipboardsWindowController* controller = m_popup.windowController();
    QWidget* window = controller != nullptr ? controller->window() : nullptr;
    if (!m_services.session.dismissPopupOnDeactivation || window == nullptr ||
        window->findChild<QObject*>(QLatin1String(DeactivationWatch::Name)) != nullptr) {
        return;
    }
    const QPointer<AppDelegate> weakSelf(this);
    new DeactivationWatch(window, [weakSelf] {
        if (weakSelf) {
            weakSelf->dismissWindows();
        }
    });
}

void AppDelegate::hideClipboards() {
    // The navigation keys go back first, before anything else changes.
    stopKeyboard();
    if (canCloseSettings()) {
        removeMouseMonitors();
    }
    m_popup.hide();
}

void AppDelegate::dismissWindows() {
    hideClipboards();
    closeSettings();
}
