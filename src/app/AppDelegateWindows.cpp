// The tray item with its menu, and the switching of the history popup.
#include "app/AppDelegate.h"

#include "config/BuildConfig.h"
#include "paste/Key.h"
#include "paste/SandboxedAppleScript.h"
#include "platform/Log.h"
#include "presentation/BorderlessWindow.h"
#include "presentation/ClipboardsViewController.h"
#include "presentation/ClipboardsWindowController.h"
#include "presentation/Icons.h"
#include "presentation/logic/ClipboardCloud.h"
#include "presentation/logic/PasteScriptRunner.h"
#include "shortcuts/Shortcut.h"
#include "sync/VLCloudKit.h"
#include "sync/VLCloudKitSynchronizer.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

#include <climits>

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

const QString RateAppTitle = QStringLiteral("rate app!");
constexpr int ShowClipboardsPosition = 1;

// The history list's cloud calls go to the shared cloud client.
class VLCloudKitClipboardCloud final : public ClipboardCloud {
public:
    void save(const CClipboardItemPtr& item, std::function<void()> completion) override {
        VLCloudKit::shared().save(
            item, [completion = std::move(completion)](const ManagedObjectPtr&) { completion(); });
    }
    void remove(const CClipboardItemPtr& item, std::function<void(bool)> completion) override {
        VLCloudKit::shared().deleteObject(item, std::move(completion));
    }
};

// The history list runs the user's paste script after putting an entry back.
class SandboxedPasteScriptRunner final : public PasteScriptRunner {
public:
    bool isPasteScriptInstalled() override { return m_script.isPasteScriptInstalled(); }
    void runPasteScript() override { m_script.runPasteScript(); }

private:
    SandboxedAppleScript m_script;
};

void installPresentationServices() {
    static VLCloudKitClipboardCloud cloud;
    static SandboxedPasteScriptRunner pasteScript;
    if (ClipboardCloud::shared() == nullptr) {
        ClipboardCloud::setShared(&cloud);
    }
    if (PasteScriptRunner::shared() == nullptr) {
        PasteScriptRunner::setShared(&pasteScript);
    }
}

// The popup controller may be released from inside one of its own rows' clicks: let the
// event loop delete it once that click is over.
std::shared_ptr<ClipboardsWindowController> makeClipboardsWindowController() {
    return std::shared_ptr<ClipboardsWindowController>(
        new ClipboardsWindowController(), [](ClipboardsWindowController* c) { c->deleteLater(); });
}

} // namespace

void AppDelegate::setupStatusItem() {
    installPresentationServices();
    Icons::initResources();

    m_menu = std::make_shared<QMenu>();
    QAction* title = m_menu->addAction(QStringLiteral("zeraz ") + appVersion());
    title->setEnabled(false);
    m_menu->addAction(QStringLiteral("show clipboards"), this, &AppDelegate::handleOpenButton);
    m_menu->addAction(QStringLiteral("preferences..."), this, &AppDelegate::handlePreferencesButton);
    if (m_settings.getBool(UserPreferences::icloud)) {
        // The cloud is the user's own CouchDB here, not a vendor's service.
        m_menu->addAction(QStringLiteral("sync with cloud"), this, &AppDelegate::handleIcloudButton);
    }
    if (!m_appDefaults.getBool(AppStatus::isAppRated, appVersion())) {
        m_menu->addAction(RateAppTitle, this, &AppDelegate::handleRateButton);
    }
    m_menu->addAction(QStringLiteral("quit"), this, &AppDelegate::handleQuitButton);
    connect(m_menu.get(), &QMenu::aboutToShow, this, &AppDelegate::menuWillOpen);

    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        static bool said = false;
        if (!said) {
            said = true;
            Log::print(QStringLiteral("No system tray available: zeraz runs without its tray icon; "
                                      "open the history with the show-history shortcut"));
        }
    }
    m_item = std::make_shared<QSystemTrayIcon>(Icons::statusBarIcon());
    m_item->setToolTip(QStringLiteral("zeraz"));
    m_item->setContextMenu(m_menu.get());
    // A click on the icon opens the menu, as the right click does.
    connect(m_item.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger && m_menu) {
                    m_menu->popup(QCursor::pos());
                }
            });
    m_item->show();

    updateShowClipboardsTitle();
}

void AppDelegate::updateShowClipboardsTitle() {
    if (!m_menu || m_menu->actions().size() <= ShowClipboardsPosition) {
        return;
    }
    const Shortcut shortcut(quint64(std::max(0, m_settings.getInt(UserPreferences::pasteKey))),
                            quint64(std::max(0, m_settings.getInt(UserPreferences::pasteModifierKey))));
    m_menu->actions()
        .at(ShowClipboardsPosition)
        ->setText(QStringLiteral("show clipboards    ") + shortcut.modifierFlagsString() +
                  shortcut.keyCodeString());
}

void AppDelegate::showClipboards() {
    if (m_canCloseSettings && m_settingsWindowController) {
        m_settingsWindowController.reset(); // closes the settings window
        removeMouseMonitors();
    }
    hideClipboards();
    cleanupIfNeeded();
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    if (!m_clipboardsWindowController) {
        m_clipboardsWindowController = makeClipboardsWindowController();
    }

    // The screen the user works on: the one under the pointer.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    m_clipboardsWindowController->screen = screen != nullptr ? screen : QGuiApplication::primaryScreen();
    m_clipboardsWindowController->placeWindowAtMouse();
    m_clipboardsWindowController->showWindow();
    QWidget* window = m_clipboardsWindowController->window();
    if (m_dismissPopupOnDeactivation && window != nullptr &&
        window->findChild<QObject*>(QLatin1String(DeactivationWatch::Name)) == nullptr) {
        const QPointer<AppDelegate> weakSelf(this);
        new DeactivationWatch(window, [weakSelf] {
            if (weakSelf) {
                weakSelf->dismissWindows();
            }
        });
    }

    if (VLCloudKitSynchronizer::shared().isSyncing()) {
        m_clipboardsWindowController->contentViewController()->startProgress();
    }
    addMouseMonitors();
    setupKeyboard([](AppDelegate& self, const Key& key) {
        if (self.m_clipboardsWindowController) {
            self.m_clipboardsWindowController->contentViewController()->handleKey(key);
        }
    });
}

void AppDelegate::hideClipboards() {
    // The navigation keys go back first, before anything else changes.
    stopKeyboard();
    if (m_canCloseSettings) {
        removeMouseMonitors();
    }
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    if (!m_clipboardsWindowController) {
        return;
    }
    m_clipboardsWindowController->close();
    const qint64 units = m_settings.getInt(UserPreferences::cacheDuration);
    if (units <= 0) {
        m_clipboardsWindowController.reset();
        return;
    }
    // Kept for cacheDuration units of five minutes, so that the next opening is instant.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(int(std::min<qint64>(units * 5 * 60 * 1000, INT_MAX)));
    const QPointer<AppDelegate> weakSelf(this);
    connect(timer, &QTimer::timeout, this, [weakSelf, timer] {
        if (!weakSelf) {
            return;
        }
        weakSelf->m_clipboardsWindowController.reset();
        if (weakSelf->m_timer == timer) {
            weakSelf->m_timer = nullptr;
        }
        timer->deleteLater();
    });
    m_timer = timer;
    timer->start();
}

void AppDelegate::dismissWindows() {
    hideClipboards();
    if (m_canCloseSettings && m_settingsWindowController) {
        m_settingsWindowController.reset(); // closes the settings window
        removeMouseMonitors();
    }
}

void AppDelegate::menuWillOpen() {
    dismissWindows();
}

void AppDelegate::handleOpenButton() {
    showClipboards();
}

void AppDelegate::handlePreferencesButton() {
    showSettings();
}

void AppDelegate::handleRateButton() {
    rateApp();
}

void AppDelegate::handleQuitButton() {
    QCoreApplication::quit();
}

void AppDelegate::rateApp() {
    m_appDefaults.setValue(true, AppStatus::isAppRated, appVersion());
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(BuildConfig::RateUrl)));
    if (m_menu) {
        for (QAction* action : m_menu->actions()) {
            if (action->text() == RateAppTitle) {
                m_menu->removeAction(action);
                action->deleteLater();
                break;
            }
        }
    }
}
