#include "app/AppDelegate.h"
#include "AppTestServices.h"
#include "TestSupport.h"
#include "capture/EventCopy.h"
#include "capture/TimerCopy.h"
#include "platform/Clock.h"
#include "store/CoreDataRepository.h"

#include <gtest/gtest.h>

namespace {

// The application object over in-memory platform services and a real store in a
// temporary folder.
struct AppDelegateTest : ::testing::Test {
    TestEnvironment env;
    AppTestServices app;
    InMemoryPasteboard& pasteboard = app.pasteboard;
    InMemoryGlobalEventMonitor& monitor = app.eventMonitor;
    InMemoryAccessibilityTrust& trust = app.trust;
    InMemoryWorkspace& workspace = app.workspace;
    std::unique_ptr<AppDelegate> delegate = std::make_unique<AppDelegate>(app.services());

    ~AppDelegateTest() override {
        delegate.reset();
        processEventsFor(10); // detectors are released from the event loop
    }

    int storedEntries() {
        return static_cast<int>(
            app.repository.fetchObjects(FetchRequest{CClipboardItem::entityName(), Predicate::all(), {}, {}})
                .size());
    }
};

TEST_F(AppDelegateTest, StartsLockedWithNothingTakenIn) {
    EXPECT_TRUE(delegate->canCloseSettings());
    EXPECT_TRUE(delegate->protectionLock().locked());
    EXPECT_FALSE(delegate->lastString().has_value());
    EXPECT_EQ(delegate->copy(), nullptr);
    EXPECT_EQ(AppDelegate::appVersion(), QStringLiteral("1.0"));
}

TEST_F(AppDelegateTest, StopsListeningWhenGone) {
    delegate->setupCopy();
    delegate->addMouseMonitors();
    delegate->setupPaste();
    EXPECT_GT(monitor.monitorCount(), 0);
    EXPECT_GT(app.hotKeys.registrationCount(), 0);
    delegate.reset();
    EXPECT_EQ(monitor.monitorCount(), 0);
    EXPECT_EQ(app.hotKeys.registrationCount(), 0);
}

TEST_F(AppDelegateTest, CopyMethodAndTrustChooseTheDetector) {
    struct Case {
        const char* name;
        bool trusted;
        int copyMethod;
        bool keyEvents;
    };
    const Case cases[] = {
        {"key events, trusted", true, 1, true},
        {"key events without trust fall back to polling", false, 1, false},
        {"polling", true, 0, false},
        {"invalid method 7 polls", true, 7, false},
        {"negative method polls", true, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trust.setTrusted(c.trusted);
        delegate->settings().setValue(c.copyMethod, UserPreferences::copyMethod);
        delegate->setupCopy();
        ASSERT_NE(delegate->copy(), nullptr);
        EXPECT_EQ(dynamic_cast<EventCopy*>(delegate->copy()) != nullptr, c.keyEvents);
        auto* timerCopy = dynamic_cast<TimerCopy*>(delegate->copy());
        EXPECT_EQ(timerCopy != nullptr, !c.keyEvents);
        if (timerCopy != nullptr) {
            ASSERT_NE(timerCopy->timer(), nullptr);
            EXPECT_EQ(timerCopy->timer()->interval(), 1000);
            EXPECT_TRUE(timerCopy->timer()->isActive());
        }
        // The previous detector was stopped: never more than one pair of key monitors.
        EXPECT_EQ(monitor.monitorCount(), c.keyEvents ? 2 : 0);
    }
}

TEST_F(AppDelegateTest, KeyDetectorFeedsIntake) {
    trust.setTrusted(true);
    delegate->settings().setValue(1, UserPreferences::copyMethod);
    delegate->setupCopy();
    pasteboard.setPlainText(QStringLiteral("copied with the keyboard"));
    monitor.typeKey(QStringLiteral("c"), ModifierFlags::leftCommandOnly);
    EXPECT_EQ(delegate->lastString(), QStringLiteral("copied with the keyboard"));
    EXPECT_EQ(storedEntries(), 1);
    EXPECT_TRUE(env.logged(QStringLiteral("New clipboard detected")));
}

TEST_F(AppDelegateTest, PollingDetectorFeedsIntakeWithinAboutASecond) {
    delegate->setupCopy();
    pasteboard.setPlainText(QStringLiteral("copied elsewhere"));
    ASSERT_TRUE(waitUntil([&] { return storedEntries() == 1; }));
    EXPECT_EQ(delegate->lastString(), QStringLiteral("copied elsewhere"));
    // Once taken in, later ticks do not report it again.
    processEventsFor(1500);
    EXPECT_EQ(env.countLogged(QStringLiteral("New clipboard detected")), 1);
}

TEST_F(AppDelegateTest, NothingIsDetectedBetweenSleepAndWake) {
    trust.setTrusted(true);
    delegate->settings().setValue(1, UserPreferences::copyMethod);
    delegate->setupCopy();
    delegate->receiveSleepNotification();
    EXPECT_EQ(delegate->copy(), nullptr);
    EXPECT_EQ(monitor.monitorCount(), 0);
    pasteboard.setPlainText(QStringLiteral("while asleep"));
    monitor.typeKey(QStringLiteral("c"), ModifierFlags::leftCommandOnly);
    EXPECT_EQ(storedEntries(), 0);

    delegate->receiveWakeNotification();
    EXPECT_NE(dynamic_cast<EventCopy*>(delegate->copy()), nullptr);
    monitor.typeKey(QStringLiteral("c"), ModifierFlags::leftCommandOnly);
    EXPECT_EQ(storedEntries(), 1);
}

TEST_F(AppDelegateTest, PermissionGrantedLaterTakesEffectAtWake) {
    delegate->settings().setValue(1, UserPreferences::copyMethod);
    delegate->setupCopy();
    EXPECT_NE(dynamic_cast<TimerCopy*>(delegate->copy()), nullptr);
    trust.setTrusted(true);
    delegate->receiveSleepNotification();
    delegate->receiveWakeNotification();
    EXPECT_NE(dynamic_cast<EventCopy*>(delegate->copy()), nullptr);
}

// At launch the clipboard may still be reading its owner's contents: they are what was
// there before zeraz started, not a copy.
TEST_F(AppDelegateTest, ContentsStillBeingReadAtLaunchAreNotACopy) {
    pasteboard.setReading(true);
    delegate->seedLastString(); // in the order of the start-up sequence
    delegate->setupCopy();
    pasteboard.setContents(QStringLiteral("there before the launch"), std::nullopt);
    processEventsFor(1200); // a tick too
    EXPECT_EQ(storedEntries(), 0);
    EXPECT_EQ(delegate->lastString(), QStringLiteral("there before the launch"));

    pasteboard.setContents(QStringLiteral("copied after the launch"), std::nullopt);
    EXPECT_EQ(storedEntries(), 1); // at once, without waiting for a tick
}

TEST_F(AppDelegateTest, MouseSelectionIsRecordedOnlyWhenSwitchedOn) {
    InMemoryPasteboard* selection = nullptr;
    delegate->setMouseSelectionFactory([&selection] {
        auto made = std::make_unique<InMemoryPasteboard>();
        made->setReading(true); // what is selected when watching starts is on its way
        selection = made.get();
        return made;
    });
    delegate->setupCopy();
    EXPECT_EQ(delegate->mouseSelection(), nullptr);

    delegate->settings().setValue(true, UserPreferences::recordMouseSelection);
    delegate->settings().setValue(QStringList{QStringLiteral("keepassxc")},
                                  UserPreferences::ignoredApplications);
    delegate->setupCopy();
    ASSERT_NE(selection, nullptr);
    selection->setContents(QStringLiteral("selected before recording started"), std::nullopt);
    EXPECT_EQ(storedEntries(), 0);
    ASSERT_NE(delegate->mouseSelectionCopy(), nullptr);
    selection->setContents(QStringLiteral("selected with the mouse"), std::nullopt);
    EXPECT_EQ(storedEntries(), 1);
    EXPECT_EQ(delegate->lastString(), QStringLiteral("selected with the mouse"));
    // Copying the selected text afterwards adds nothing.
    pasteboard.setContents(QStringLiteral("selected with the mouse"), std::nullopt);
    EXPECT_EQ(storedEntries(), 1);
    // The ignore list holds for the mouse selection too.
    selection->setContents(QStringLiteral("selected in the password manager"), std::nullopt, false,
                           {QStringLiteral("keepassxc"), QStringLiteral("KeePassXC")});
    EXPECT_EQ(storedEntries(), 1);

    delegate->receiveSleepNotification();
    selection->setContents(QStringLiteral("selected while asleep"), std::nullopt);
    EXPECT_EQ(storedEntries(), 1);

    delegate->settings().setValue(false, UserPreferences::recordMouseSelection);
    delegate->setupCopy();
    EXPECT_EQ(delegate->mouseSelection(), nullptr);
    EXPECT_EQ(delegate->mouseSelectionCopy(), nullptr);
}

TEST_F(AppDelegateTest, StopLauncherAsksARunningLauncherToQuit) {
    delegate->stopLauncher();
    EXPECT_TRUE(workspace.posted().isEmpty());
    workspace.setRunning(QStringLiteral("io.github.zeraz.launcher"), true);
    delegate->stopLauncher();
    ASSERT_EQ(workspace.posted().size(), 1);
    EXPECT_EQ(workspace.posted()[0].first, QStringLiteral("killme"));
    EXPECT_EQ(workspace.posted()[0].second, QStringLiteral("io.github.zeraz"));
}

TEST_F(AppDelegateTest, MouseMonitorsComeInOnePair) {
    delegate->addMouseMonitors();
    delegate->addMouseMonitors();
    EXPECT_EQ(monitor.monitorCount(GlobalEventType::LeftMouseDown), 1);
    EXPECT_EQ(monitor.monitorCount(GlobalEventType::RightMouseDown), 1);
    EXPECT_TRUE(delegate->leftMouseDownEvent().has_value());
    delegate->removeMouseMonitors();
    EXPECT_EQ(monitor.monitorCount(), 0);
    EXPECT_FALSE(delegate->leftMouseDownEvent().has_value());
    EXPECT_FALSE(delegate->rightMouseDownEvent().has_value());
}

TEST_F(AppDelegateTest, CleanupRunsAtMostOncePerCalendarDay) {
    // Never stored: reads as now, nothing runs and nothing is stored.
    delegate->cleanupIfNeeded();
    EXPECT_TRUE(env.logged(QStringLiteral("History already cleaned up today")));
    EXPECT_FALSE(UserDefaults::standard().object(QStringLiteral("VLPreferences-lastCleanup")).isValid());

    // 23:59 yesterday, now 00:01 (local time: the user's calendar).
    const QDateTime midnight(QDate(2024, 5, 10), QTime(0, 0), Qt::LocalTime);
    delegate->appDefaults().setValue(midnight.addSecs(-60).toUTC(), AppStatus::lastCleanup);
    const QDateTime now = midnight.addSecs(60).toUTC();
    Clock::setNowForTesting([now] { return now; });
    env.clearLog();
    delegate->cleanupIfNeeded();
    EXPECT_FALSE(env.logged(QStringLiteral("History already cleaned up today")));
    EXPECT_EQ(delegate->appDefaults().getDate(AppStatus::lastCleanup), now);

    delegate->cleanupIfNeeded();
    EXPECT_TRUE(env.logged(QStringLiteral("History already cleaned up today")));
}

} // namespace
