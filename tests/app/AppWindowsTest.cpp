// The application object's tray menu and popup switching, on a real X server.
#include "AppTestServices.h"
#include "TestSupport.h"
#include "app/AppDelegate.h"
#include "config/BuildConfig.h"
#include "paste/Key.h"
#include "presentation/BorderlessWindow.h"
#include "presentation/ClipboardsViewController.h"
#include "shortcuts/Shortcut.h"
#include "store/CoreDataRepository.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Catches the pages the application asks the desktop to open.
class UrlCatcher final : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

struct AppWindowsTest : ::testing::Test {
    TestEnvironment env;
    AppTestServices app;
    UrlCatcher catcher;
    std::unique_ptr<AppDelegate> delegate;

    AppWindowsTest() {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        delegate = std::make_unique<AppDelegate>(app.services());
        delegate->settings().setValue(false, UserPreferences::icloud);
    }
    ~AppWindowsTest() override {
        delegate.reset();
        settle();
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    // Released controllers go from the event loop; a test has no loop running, so let it run
    // their deferred deletions.
    static void settle() {
        processEventsFor(50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static QMenu* trayMenu() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* menu = qobject_cast<QMenu*>(widget)) {
                for (QAction* action : menu->actions()) {
                    if (action->text() == QStringLiteral("quit")) {
                        return menu;
                    }
                }
            }
        }
        return nullptr;
    }
    static QStringList titles(QMenu* menu) {
        QStringList out;
        for (QAction* action : menu->actions()) {
            out << action->text();
        }
        return out;
    }
    static QList<BorderlessWindow*> popups() {
        QList<BorderlessWindow*> out;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<BorderlessWindow*>(widget)) {
                out << window;
            }
        }
        return out;
    }
};

TEST_F(AppWindowsTest, TheMenuHasItsItemsAndRatingRemovesItsOwn) {
    delegate->settings().setValue(true, UserPreferences::icloud);
    delegate->setupStatusItem();
    QMenu* menu = trayMenu();
    ASSERT_NE(menu, nullptr);
    const QString shortcut = Shortcut(9, 524288).modifierFlagsString() + Shortcut(9, 524288).keyCodeString();
    EXPECT_EQ(titles(menu), (QStringList{"zeraz 1.0", "show clipboards    " + shortcut, "preferences...",
                                         "sync with cloud", "rate app!", "quit"}));
    EXPECT_TRUE(shortcut.startsWith(QStringLiteral("⌥")));
    EXPECT_FALSE(menu->actions().first()->isEnabled());

    delegate->rateApp();
    EXPECT_EQ(titles(menu), (QStringList{"zeraz 1.0", "show clipboards    " + shortcut, "preferences...",
                                         "sync with cloud", "quit"}));
    EXPECT_TRUE(delegate->appDefaults().getBool(AppStatus::isAppRated, AppDelegate::appVersion()));
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.first(), QUrl(QString::fromLatin1(BuildConfig::RateUrl)));
}

TEST_F(AppWindowsTest, ARatedAppWithoutCloudHasFourItemsAndTheTitleFollowsTheShortcut) {
    delegate->appDefaults().setValue(true, AppStatus::isAppRated, AppDelegate::appVersion());
    delegate->setupStatusItem();
    QMenu* menu = trayMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().size(), 4);

    const quint64 flags = Shortcut::ShiftFlag | Shortcut::CommandFlag;
    delegate->settings().setValue(int(flags), UserPreferences::pasteModifierKey);
    delegate->updateShowClipboardsTitle();
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("show clipboards    ") +
                                                 Shortcut(9, flags).modifierFlagsString() +
                                                 Shortcut(9, flags).keyCodeString());
}

TEST_F(AppWindowsTest, WithoutCacheEveryOpeningMakesANewPopup) {
    delegate->settings().setValue(0, UserPreferences::cacheDuration);
    delegate->showClipboards();
    ASSERT_EQ(popups().size(), 1);
    EXPECT_TRUE(popups().first()->isVisible());
    delegate->hideClipboards();
    settle();
    EXPECT_TRUE(popups().isEmpty());
    delegate->showClipboards();
    settle();
    ASSERT_EQ(popups().size(), 1);
    delegate->dismissWindows();
    settle();
    EXPECT_TRUE(popups().isEmpty());
}

TEST_F(AppWindowsTest, ACachedPopupIsReusedWithinItsTime) {
    delegate->settings().setValue(1, UserPreferences::cacheDuration);
    delegate->showClipboards();
    ASSERT_EQ(popups().size(), 1);
    BorderlessWindow* first = popups().first();
    delegate->hideClipboards();
    settle();
    ASSERT_EQ(popups().size(), 1);
    EXPECT_FALSE(first->isVisible());
    delegate->showClipboards();
    settle();
    ASSERT_EQ(popups().size(), 1);
    EXPECT_EQ(popups().first(), first);
    EXPECT_TRUE(first->isVisible());
    // Showing it again while it is open places it anew: still one popup.
    delegate->showClipboards();
    settle();
    EXPECT_EQ(popups().size(), 1);
    delegate->hideClipboards();
}

TEST_F(AppWindowsTest, OneSingleShotTimerLetsAKeptPopupGoAfterItsTime) {
    delegate->settings().setValue(2, UserPreferences::cacheDuration);
    delegate->showClipboards();
    const QTimer& timer = delegate->popup().releaseTimer();
    EXPECT_FALSE(timer.isActive());
    delegate->hideClipboards();
    EXPECT_TRUE(timer.isActive());
    EXPECT_TRUE(timer.isSingleShot());
    EXPECT_EQ(timer.interval(), 2 * 5 * 60 * 1000);
    // Opening again keeps the popup and stops its countdown.
    delegate->showClipboards();
    EXPECT_FALSE(timer.isActive());
    ASSERT_NE(delegate->popup().windowController(), nullptr);
    // A setting the popup reads when it is built lets the kept popup go at once.
    delegate->hideClipboards();
    delegate->popup().release();
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(delegate->popup().windowController(), nullptr);
    settle();
    EXPECT_TRUE(popups().isEmpty());
}

TEST_F(AppWindowsTest, ThePopupAsksTheApplicationToCloseItAndToOpenTheSettings) {
    delegate->settings().setValue(0, UserPreferences::cacheDuration);
    delegate->showClipboards();
    ClipboardsViewController* list = delegate->popup().content();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(delegate->keyboard(), nullptr) << "the navigation keys are taken while the popup is open";
    list->handleKey(Key::escape());
    EXPECT_EQ(delegate->popup().windowController(), nullptr);
    EXPECT_EQ(delegate->keyboard(), nullptr);
    settle();

    delegate->showClipboards();
    delegate->popup().content()->handleSettings();
    EXPECT_EQ(delegate->popup().windowController(), nullptr);
    ASSERT_NE(delegate->settingsWindowController(), nullptr);
    EXPECT_TRUE(delegate->canCloseSettings());
    delegate->dismissWindows();
    EXPECT_EQ(delegate->settingsWindowController(), nullptr);
}

} // namespace

#include "AppWindowsTest.moc"
