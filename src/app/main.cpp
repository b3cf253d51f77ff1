// zeraz: a clipboard history for Linux desktops (X11, and Wayland where the compositor lets
// clipboard managers in). main builds the long-lived services in one order, hands them to the
// application object and runs the event loop; they go in reverse order.
#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "cli/CommandLine.h"
#include "cli/CommandLineTool.h"
#include "config/BuildConfig.h"
#include "platform/KeyboardLayout.h"
#include "platform/Log.h"
#include "platform/PlatformChoice.h"
#include "platform/UserDefaults.h"
#include "platform/linux/DBusSessionEvents.h"
#include "platform/linux/DBusWorkspace.h"
#include "platform/linux/GetrandomPasswordSuggestion.h"
#include "platform/linux/LibsecretStore.h"
#include "platform/linux/PortalGlobalShortcuts.h"
#include "platform/linux/XdgAutostartLoginItems.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandPasteboard.h"
#include "platform/x11/X11AccessibilityTrust.h"
#include "platform/x11/X11GlobalEventMonitor.h"
#include "platform/x11/X11HotKeyService.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/XkbKeyboardLayout.h"
#include "protection/KeychainWrapper.h"
#include "shortcuts/ShortcutMonitor.h"
#include "store/CoreDataRepository.h"
#include "sync/CloudCredentialStore.h"
#include "sync/CloudPasswordPrompt.h"
#include "sync/VLCloudKit.h"
#include "sync/VLCloudKitSynchronizer.h"
#include "sync/couch/CouchCloudAccount.h"
#include "sync/couch/CouchConnectionTester.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdio>
#include <memory>

namespace {

void say(const char* line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Qt aborts when it cannot open the display; say what is wrong instead.
bool canOpenDisplay() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        say("zeraz: no X display (DISPLAY is not set); to try it without a desktop run: xvfb-run -a make "
            "run");
        return false;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool ok = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (!ok) {
        std::printf("zeraz: cannot open the X display \"%s\"; to try it without a desktop run: xvfb-run -a "
                    "make run\n",
                    qgetenv("DISPLAY").constData());
        std::fflush(stdout);
    }
    return ok;
}

// One zeraz per user session: the owner of the bundle identifier on the session bus, or,
// without a session bus, the holder of a lock file in the runtime folder.
class SingleInstance final {
public:
    bool acquire() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected() && bus.interface() != nullptr) {
            const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
                bus.interface()->registerService(QString::fromLatin1(BuildConfig::BundleIdentifier),
                                                 QDBusConnectionInterface::DontQueueService,
                                                 QDBusConnectionInterface::DontAllowReplacement);
            return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
        }
        QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (folder.isEmpty()) {
            folder = QDir::tempPath();
        }
        m_lock = std::make_unique<QLockFile>(folder + QLatin1Char('/') +
                                             QString::fromLatin1(BuildConfig::BundleIdentifier) +
                                             QStringLiteral(".lock"));
        m_lock->setStaleLockTime(0);
        return m_lock->tryLock(0);
    }

private:
    std::unique_ptr<QLockFile> m_lock;
};

// Shortcut texts name keys as the current layout types them: the layout is registered for as
// long as the application runs.
class CurrentKeyboardLayout final {
public:
    explicit CurrentKeyboardLayout(KeyboardLayout* layout) { KeyboardLayout::setCurrent(layout); }
    ~CurrentKeyboardLayout() { KeyboardLayout::setCurrent(nullptr); }
    CurrentKeyboardLayout(const CurrentKeyboardLayout&) = delete;
    CurrentKeyboardLayout& operator=(const CurrentKeyboardLayout&) = delete;
};

// Builds every long-lived service, platform first, then the history, the cloud and the
// shortcuts, hands them to the application object and runs the event loop.
int run(const PlatformChoice& platform, bool showPopupAtStart) {
    const bool onWayland = platform.platform == PlatformChoice::Platform::Wayland;
    if (!platform.note.isEmpty()) {
        Log::print(platform.note);
    }
    // The clipboard: the compositor's data-control protocol on Wayland, otherwise Qt's
    // clipboard (the X11 selection, or on Wayland without data-control only while a zeraz
    // window has focus).
    std::unique_ptr<WaylandPasteboard> waylandPasteboard;
    if (onWayland && !platform.dataControl.isEmpty()) {
        waylandPasteboard = WaylandPasteboard::create();
        if (waylandPasteboard != nullptr) {
            Log::print(QStringLiteral("Wayland session: clipboard through ") +
                       waylandPasteboard->protocolName());
        }
    }
    std::unique_ptr<X11Pasteboard> qtPasteboard;
    if (waylandPasteboard == nullptr) {
        qtPasteboard = std::make_unique<X11Pasteboard>();
    }
    Pasteboard& pasteboard = waylandPasteboard != nullptr ? static_cast<Pasteboard&>(*waylandPasteboard)
                                                          : static_cast<Pasteboard&>(*qtPasteboard);
    // On Wayland the show-history shortcut is the desktop's (no application can grab keys).
    std::unique_ptr<PortalGlobalShortcuts> globalShortcuts;
    if (onWayland) {
        globalShortcuts = std::make_unique<PortalGlobalShortcuts>(QDBusConnection::sessionBus());
    }
    // The rest of the desktop.
    X11GlobalEventMonitor eventMonitor;
    X11AccessibilityTrust accessibilityTrust;
    const std::unique_ptr<X11HotKeyService> hotKeys = X11HotKeyService::create();
    const std::unique_ptr<XkbKeyboardLayout> keyboardLayout = XkbKeyboardLayout::create();
    const CurrentKeyboardLayout currentLayout(keyboardLayout.get());
    DBusSessionEvents sessionEvents;
    DBusWorkspace workspace;
    XdgAutostartLoginItems loginItems;
    LibsecretStore secretStore;
    GetrandomPasswordSuggestion passwordSuggestion;
    KeychainWrapper keychain(KeychainWrapper::applicationServiceName(), std::nullopt, secretStore);

    // The history and the cloud it syncs with.
    CoreDataRepository repository(CoreDataRepository::historyDatabaseName);
    CloudCredentialStore credentials(keychain);
    UserDefaults& userDefaults = UserDefaults::standard();
    const auto accountDatabase = [&userDefaults, &credentials] {
        return CouchCloudAccount::makePrivateDatabase(userDefaults, credentials);
    };
    VLCloudKit cloud(repository.cacheContext(), VLCloudKit::applicationContainerIdentifier(),
                     VLCloudKit::applicationZoneName, accountDatabase(), userDefaults);
    VLCloudKitSynchronizer synchronizer(repository.cacheContext(), &cloud);
    CouchConnectionTester connectionTester;

    // Global shortcuts (none without a hotkey service).
    const std::unique_ptr<ShortcutMonitor> shortcutMonitor =
        hotKeys ? ShortcutMonitor::create(*hotKeys) : nullptr;

    AppServices::Session session;
    // A clipboard that announces its copies (Wayland data-control) needs no polling.
    session.copyFromClipboardAnnouncements = waylandPasteboard != nullptr;
    session.globalShortcuts = globalShortcuts.get();
    session.dismissPopupOnDeactivation = onWayland;
    session.note = platform.note;

    int status = 0;
    {
        AppDelegate delegate(AppServices{pasteboard, eventMonitor, accessibilityTrust, sessionEvents,
                                         workspace, loginItems, keychain, &passwordSuggestion, repository,
                                         cloud, synchronizer, accountDatabase, connectionTester,
                                         shortcutMonitor.get(), session});
        if (!onWayland) {
            delegate.setMouseSelectionFactory(
                [] { return std::make_unique<X11Pasteboard>(X11Pasteboard::Selection::Mouse); });
        }
        QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
        if (showPopupAtStart) {
            QTimer::singleShot(0, &delegate, &AppDelegate::showClipboards);
        }
        status = QApplication::exec();
    }
    // What the application object let go from the event loop goes now, before the services.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    // Help, version, usage errors and the commands for a running zeraz need no display.
    const CommandLineRequest request = CommandLine::parse(CommandLineTool::arguments(argc, argv));
    if (const std::optional<int> status = CommandLineTool::run(argc, argv, request)) {
        return *status;
    }
    // `zeraz --set-cloud-password` asks for the cloud password on the terminal and keeps it
    // in the Secret Service; it needs no display.
    if (request.kind == CommandLineRequest::Kind::SetCloudPassword) {
        QCoreApplication core(argc, argv);
        LibsecretStore secretStore;
        KeychainWrapper keychain(KeychainWrapper::applicationServiceName(), std::nullopt, secretStore);
        CloudCredentialStore credentials(keychain);
        return CloudPasswordPrompt::run(credentials, UserDefaults::standard());
    }
    // A widget application like this never uses OpenGL; loading it costs about 55 MB.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    }
    // Wayland where the compositor lets clipboard managers in; X11 (also under XWayland)
    // elsewhere, where global key monitoring and the clipboard go through the X server.
    const PlatformChoice platform = PlatformChoice::choose(
        qEnvironmentVariable("ZERAZ_PLATFORM"), qEnvironmentVariable("WAYLAND_DISPLAY"),
        [] { return WaylandConnection::probeDataControl(); });
    const bool onWayland = platform.platform == PlatformChoice::Platform::Wayland;
    qputenv("QT_QPA_PLATFORM", platform.qtPlatform().toLatin1());
    if (!onWayland && !canOpenDisplay()) {
        return 1;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zeraz"));
    QApplication::setApplicationVersion(QString::fromLatin1(BuildConfig::AppVersion));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(BuildConfig::BundleIdentifier));
    // zeraz has no main window: closing the settings window or the popup does not quit.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    if (!instance.acquire()) {
        // A second launch shows the history of the one that runs.
        say("zeraz is already running.");
        CommandLineTool::showRunningApplication();
        return 0;
    }

    return run(platform, request.showPopupAtStart);
}
