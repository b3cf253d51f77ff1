#include "app/AppDelegate.h"

#include "capture/ClipboardIntake.h"
#include "capture/CopyProtocol.h"
#include "capture/EventCopy.h"
#include "capture/SelectionCopy.h"
#include "capture/TimerCopy.h"
#include "config/BuildConfig.h"
#include "paste/Keyboard.h"
#include "paste/PasteProtocol.h"
#include "platform/AccessibilityTrust.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Pasteboard.h"
#include "platform/SessionEvents.h"
#include "platform/Workspace.h"
#include "settings/SettingsWindowController.h"
#include "store/CleanupInteractor.h"
#include "store/CoreDataRepository.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
constexpr int kCopyPollIntervalMs = 1000;
constexpr int kCopyMethodKeyEvents = 1;

// Detectors are QObjects that may be stopped from inside one of their own callbacks:
// release them from the event loop.
template <typename T, typename... Arguments> std::shared_ptr<T> makeDetector(Arguments&&... arguments) {
    return std::shared_ptr<T>(new T(std::forward<Arguments>(arguments)...),
                              [](T* detector) { detector->deleteLater(); });
}
} // namespace

AppDelegate::AppDelegate(const AppServices& services, QObject* parent)
    : QObject(parent), m_services(services), m_credentials(services.keychain),
      m_clipboardCloud(services.cloud), m_cloudShell(m_settings, m_appDefaults, services.cloud,
                                                     services.synchronizer, services.accountDatabase),
      m_popup(popupServices(), m_settings), m_trayMenu(m_settings, m_appDefaults) {
    connect(&m_popup, &PopupController::hideRequested, this, &AppDelegate::hideClipboards);
    connect(&m_popup, &PopupController::settingsRequested, this, &AppDelegate::showSettings);
    connect(&m_popup, &PopupController::syncRequested, this, &AppDelegate::syncWithCloud);
    connect(&m_popup, &PopupController::synchronisedCategoryChosen, this, &AppDelegate::syncSnippetsIfNeeded);
    connect(&m_cloudShell, &CloudShell::syncProgressChanged, &m_popup, &PopupController::showProgress);

    connect(&m_trayMenu, &TrayMenu::showClipboardsChosen, this, &AppDelegate::showClipboards);
    connect(&m_trayMenu, &TrayMenu::preferencesChosen, this, &AppDelegate::showSettings);
    connect(&m_trayMenu, &TrayMenu::syncChosen, this, &AppDelegate::handleIcloudButton);
    connect(&m_trayMenu, &TrayMenu::quitChosen, this, [] { QCoreApplication::quit(); });
    connect(&m_trayMenu, &TrayMenu::aboutToShow, this, &AppDelegate::dismissWindows);
}

AppDelegate::~AppDelegate() {
    stopKeyboard();
    m_paste.reset();
    stopCopy();
    removeMouseMonitors();
    m_settingsWindowController.reset();
    m_popup.release();
}

QString AppDelegate::appVersion() {
    static const QString version = QString::fromLatin1(BuildConfig::AppVersion);
    return version;
}

PopupServices AppDelegate::popupServices() {
    return PopupServices{
        m_services.repository, m_services.pasteboard, m_services.accessibilityTrust, m_lastString,
        m_protectionLock,      m_services.keychain,   m_services.passwordSuggestion, m_clipboardCloud,
        m_pasteScript};
}

void AppDelegate::applicationDidFinishLaunching() {
    stopLauncher();
    setupStatusItem();

    connect(&m_services.sessionEvents, &SessionEvents::screensDidSleep, this,
            &AppDelegate::receiveSleepNotification, Qt::UniqueConnection);
    connect(&m_services.sessionEvents, &SessionEvents::screensDidWake, this,
            &AppDelegate::receiveWakeNotification, Qt::UniqueConnection);
    // Before the detector starts, which would otherwise take what is on the clipboard for
    // a new copy.
    seedLastString();
    setupCopy();

    cleanupIfNeeded();
    setupPaste();

    const QString version = appVersion();
    if (m_appDefaults.getBool(AppStatus::isFirstLaunch, version)) {
        showSettings();
        m_appDefaults.setValue(false, AppStatus::isFirstLaunch, version);
        m_appDefaults.setValue(Clock::now(), AppStatus::lastCleanup);
    }

    setupCloud();
}

// What is on the clipboard at launch is not a new copy. The clipboard may still be reading
// it from its owner: it becomes lastString as soon as it arrives, ahead of the detector,
// whose connection is made after this one.
void AppDelegate::seedLastString() {
    Pasteboard& pasteboard = m_services.pasteboard;
    if (m_lastString.value()) {
        return;
    }
    if (!pasteboard.isReading()) {
        m_lastString.set(pasteboard.plainText());
        return;
    }
    connect(
        &pasteboard, &Pasteboard::contentsChanged, this,
        [this, &pasteboard] {
            if (!m_lastString.value()) {
                m_lastString.set(pasteboard.plainText());
            }
        },
        Qt::SingleShotConnection);
}

void AppDelegate::receiveSleepNotification() {
    stopCopy();
}

void AppDelegate::receiveWakeNotification() {
    setupCopy();
}

void AppDelegate::setupCopy() {
    stopCopy();
    // 1 watches the copy keystroke, 0 polls; anything else is not a method and polls too.
    const int copyMethod = m_settings.getInt(UserPreferences::copyMethod);
    if (m_services.session.copyFromClipboardAnnouncements) {
        m_copy = makeDetector<SelectionCopy>(m_services.pasteboard, [this] { return m_lastString.value(); });
    } else if (m_services.accessibilityTrust.isProcessTrusted() && copyMethod == kCopyMethodKeyEvents) {
        m_copy = makeDetector<EventCopy>(m_services.eventMonitor, m_services.pasteboard);
    } else {
        std::shared_ptr<TimerCopy> timerCopy = makeDetector<TimerCopy>(m_services.pasteboard, m_lastString);
        auto* timer = new QTimer;
        timer->setInterval(kCopyPollIntervalMs);
        connect(timer, &QTimer::timeout, timerCopy.get(), &TimerCopy::timerReadyWithTimer);
        timer->start();
        timerCopy->setTimer(timer);
        m_copy = timerCopy;
    }
    const QPointer<AppDelegate> weakSelf(this);
    m_copy->setOnCopy([weakSelf] {
        if (weakSelf) {
            weakSelf->clipboardDidChange();
        }
    });
    setupMouseSelectionCopy();
}

// Besides the copy detector: the mouse selection, when the user asked for it. It is only
// watched while that is on, since it changes with every selection made anywhere.
void AppDelegate::setupMouseSelectionCopy() {
    if (!m_settings.getBool(UserPreferences::recordMouseSelection) || !m_mouseSelectionFactory) {
        m_mouseSelection.reset();
        return;
    }
    if (!m_mouseSelection) {
        m_mouseSelection = m_mouseSelectionFactory();
        if (!m_mouseSelection) {
            return;
        }
        // What is selected when recording starts is not new: the detector starts once that
        // has been read.
        if (m_mouseSelection->isReading()) {
            connect(m_mouseSelection.get(), &Pasteboard::contentsChanged, this,
                    &AppDelegate::startMouseSelectionCopy, Qt::SingleShotConnection);
            return;
        }
    }
    startMouseSelectionCopy();
}

void AppDelegate::startMouseSelectionCopy() {
    if (!m_copy || !m_mouseSelection) {
        return; // stopped meanwhile
    }
    if (m_mouseSelectionCopy) {
        m_mouseSelectionCopy->stop();
    }
    m_mouseSelectionCopy =
        makeDetector<SelectionCopy>(*m_mouseSelection, [this] { return m_lastString.value(); });
    const QPointer<AppDelegate> weakSelf(this);
    m_mouseSelectionCopy->setOnCopy([weakSelf] {
        if (weakSelf) {
            weakSelf->mouseSelectionDidChange();
        }
    });
}

void AppDelegate::stopCopy() {
    if (m_copy) {
        m_copy->stop();
    }
    m_copy.reset();
    if (m_mouseSelectionCopy) {
        m_mouseSelectionCopy->stop();
    }
    m_mouseSelectionCopy.reset();
}

void AppDelegate::clipboardDidChange() {
    runIntake(m_services.pasteboard);
}

void AppDelegate::mouseSelectionDidChange() {
    if (m_mouseSelection) {
        runIntake(*m_mouseSelection);
    }
}

void AppDelegate::runIntake(Pasteboard& pasteboard) {
    ClipboardIntake intake(pasteboard, m_services.repository, m_lastString);
    intake.setIgnoredApplications(m_settings.getStringList(UserPreferences::ignoredApplications));
    intake.clipboardDidChange();
}

// The login-item launcher starts zeraz at login; once zeraz runs, ask it to quit.
void AppDelegate::stopLauncher() {
    const QString bundleIdentifier = QString::fromLatin1(BuildConfig::BundleIdentifier);
    if (m_services.workspace.isApplicationRunning(bundleIdentifier + QStringLiteral(".launcher"))) {
        m_services.workspace.postDistributedNotification(QStringLiteral("killme"), bundleIdentifier);
    }
}

// Installs a fresh pair of monitors; a pair that is still installed is removed first, so
// that no monitor is left behind that nobody can remove any more.
void AppDelegate::addMouseMonitors() {
    removeMouseMonitors();
    const QPointer<AppDelegate> weakSelf(this);
    const auto dismiss = [weakSelf](const GlobalEvent&) {
        if (weakSelf) {
            weakSelf->dismissWindows();
        }
    };
    m_leftMouseDownEvent = m_services.eventMonitor.addGlobalMonitor(GlobalEventType::LeftMouseDown, dismiss);
    m_rightMouseDownEvent =
        m_services.eventMonitor.addGlobalMonitor(GlobalEventType::RightMouseDown, dismiss);
}

void AppDelegate::removeMouseMonitors() {
    for (std::optional<GlobalMonitorToken>* token : {&m_leftMouseDownEvent, &m_rightMouseDownEvent}) {
        if (*token) {
            m_services.eventMonitor.removeMonitor(**token);
        }
        token->reset();
    }
}

void AppDelegate::cleanupIfNeeded() {
    // Never stored: reads as now, so no cleanup on the very first day.
    const QDateTime lastCleanup = m_appDefaults.getDate(AppStatus::lastCleanup);
    const QDateTime now = Clock::now();
    if (lastCleanup.toLocalTime().date() == now.toLocalTime().date()) {
        Log::print(QStringLiteral("History already cleaned up today"));
        return;
    }
    CleanupInteractor(m_services.repository, m_settings).cleanup();
    m_appDefaults.setValue(Clock::now(), AppStatus::lastCleanup);
}
