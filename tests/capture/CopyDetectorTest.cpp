/*
 * Tests the two copy detectors against the in-memory pasteboard and event monitor. TimerCopy is
 * polled by a QTimer that the fixture hands over with setTimer, and it is also checked when the
 * pasteboard reads new contents. On both paths it must report only a non-empty text that differs
 * from LastClipboardText, and a canonically equal text counts as the same. EventCopy watches
 * key-down and key-up through the global monitor, arms on a lone left command with c or x, and
 * reports at key-up. It also reports once for the first contents read after such a keystroke.
 * Stopping or dropping either detector must silence it.
 */
#include "TestSupport.h"
#include "capture/EventCopy.h"
#include "capture/LastClipboardText.h"
#include "capture/TimerCopy.h"
#include "platform/inmemory/InMemoryGlobalEventMonitor.h"
#include "platform/inmemory/InMemoryPasteboard.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace ModifierFlags;

// Each test gets a fresh pasteboard, last text and detector, and copies counts onCopy calls so
// every case can expect exactly 0 or 1.
struct TimerCopyTest : ::testing::Test {
    InMemoryPasteboard pasteboard;
    LastClipboardText lastString;
    // Declared after pasteboard and lastString so that both already exist when the detector takes
    // them, since members initialize in declaration order.
    TimerCopy detector{pasteboard, lastString};
    int copies = 0;

    TimerCopyTest() {
        detector.setOnCopy([this] { ++copies; });
    }
    // Schedules the timer the way the application object does, only faster.
    void schedule(int intervalMs) {
        // Each timeout runs timerReadyWithTimer, the same poll the tests also call by hand.
        auto* timer = new QTimer;
        timer->setInterval(intervalMs);
        QObject::connect(timer, &QTimer::timeout, &detector, &TimerCopy::timerReadyWithTimer);
        timer->start();
        detector.setTimer(timer);
    }
};

// The same check runs on each tick and as soon as the clipboard has read new contents.
TEST_F(TimerCopyTest, OnePollReportsOnlyANewNonEmptyText) {
    struct Case {
        const char* name;
        std::optional<QString> text;
        std::optional<QString> last;
        bool reported;
    };
    const Case cases[] = {
        {"no text on the clipboard", std::nullopt, std::nullopt, false},
        {"empty text", QString(), std::nullopt, false},
        {"empty text, other last text", QString(), QStringLiteral("a"), false},
        {"text equal to lastString", QStringLiteral("same"), QStringLiteral("same"), false},
        {"canonically equal to lastString", QStringLiteral("cafe\u0301"), QStringLiteral("caf\u00e9"), false},
        {"new text", QStringLiteral("new"), QStringLiteral("old"), true},
        {"text and no lastString yet", QStringLiteral("first"), std::nullopt, true},
    };
    // A one-minute interval gives the detector a timer that never fires during the loop, so the
    // counts come only from setContents and the manual tick.
    schedule(60'000); // present, but the test ticks by hand
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        copies = 0;
        // The detector does not update lastString itself, so every case sets it first.
        lastString.set(c.last);
        // Setting contents counts as newly read contents, which must trigger the check at once
        // without waiting for a tick.
        pasteboard.setContents(c.text, std::nullopt); // new contents read
        EXPECT_EQ(copies, c.reported ? 1 : 0);
        copies = 0;
        // The tick must give the same verdict as the read; a new text is reported again because
        // lastString is still the old value.
        detector.timerReadyWithTimer();
        EXPECT_EQ(copies, c.reported ? 1 : 0);
    }
}

// The precomposed and decomposed spellings of the same word must compare equal on every tick, not
// only the first. A text that is truly different must still be reported.
TEST_F(TimerCopyTest, EquivalentTextStaysQuietOnEveryTickUntilTheTextChanges) {
    schedule(60'000);
    lastString.set(QStringLiteral("caf\u00e9"));
    pasteboard.setContents(QStringLiteral("cafe\u0301"), std::nullopt);
    for (int tick = 0; tick < 3; ++tick) {
        detector.timerReadyWithTimer();
    }
    EXPECT_EQ(copies, 0);
    pasteboard.setContents(QStringLiteral("nai\u0308ve"), std::nullopt);
    EXPECT_EQ(copies, 1);
}

TEST_F(TimerCopyTest, ReportsOnTheNextTickAndStopsOnceTakenIn) {
    // A 10 ms interval makes real ticks happen while waitUntil spins the event loop.
    schedule(10);
    pasteboard.setPlainText(QStringLiteral("copied elsewhere"));
    ASSERT_TRUE(waitUntil([this] { return copies > 0; }));
    // Until lastString matches, every tick would report again. Once it matches, about ten more
    // ticks in 100 ms must add nothing.
    lastString.set(QStringLiteral("copied elsewhere")); // what intake does
    const int seen = copies;
    processEventsFor(100);
    EXPECT_EQ(copies, seen);
}

TEST_F(TimerCopyTest, NoReportAfterStop) {
    schedule(10);
    // stop must also drop the timer, which timer() shows by returning null.
    detector.stop();
    EXPECT_EQ(detector.timer(), nullptr);
    pasteboard.setContents(QStringLiteral("after stop"), std::nullopt);
    processEventsFor(100);
    // A timeout queued before stop can still reach the slot, and it must report nothing even
    // though the clipboard holds new text.
    detector.timerReadyWithTimer(); // a tick that was already queued
    EXPECT_EQ(copies, 0);
}

struct EventCopyTest : ::testing::Test {
    InMemoryGlobalEventMonitor monitor;
    InMemoryPasteboard pasteboard;
    // Held in a unique_ptr so MonitorsOfADroppedDetectorDoNothing can destroy the detector while
    // the monitor lives on.
    std::unique_ptr<EventCopy> detector = std::make_unique<EventCopy>(monitor, pasteboard);
    int copies = 0;

    EventCopyTest() {
        detector->setOnCopy([this] { ++copies; });
    }
    // Sends one event on its own, so a test can give key-down and key-up different flags or keys,
    // unlike typeKey.
    void key(GlobalEventType type, const QString& characters, quint64 flags) {
        GlobalEvent event;
        event.type = type;
        event.charactersIgnoringModifiers = characters;
        event.modifierFlags = flags;
        monitor.send(event);
    }
};

TEST_F(EventCopyTest, OnlyLeftCommandAloneWithCOrXIsACopy) {
    // Pins the value of the flag constant, so a change to it fails here rather than silently
    // shifting the cases below.
    EXPECT_EQ(leftCommandOnly, 1048840u);
    struct Case {
        const char* name;
        QString characters;
        quint64 flags;
        bool reported;
    };
    // Only the exact flag set with a lower-case c or x counts. An extra device bit for the right
    // command key, shift or option rejects the keystroke, and so do other letters and an
    // upper-case C.
    const Case cases[] = {
        {"left command + c", QStringLiteral("c"), leftCommandOnly, true},
        {"left command + x", QStringLiteral("x"), leftCommandOnly, true},
        {"right command + c", QStringLiteral("c"), command | nonCoalesced | deviceRightCommand, false},
        {"both command keys + c", QStringLiteral("c"), leftCommandOnly | deviceRightCommand, false},
        {"command + shift + c", QStringLiteral("c"), leftCommandOnly | shift | deviceLeftShift, false},
        {"command + option + c", QStringLiteral("c"), leftCommandOnly | option | deviceLeftOption, false},
        {"plain c", QStringLiteral("c"), nonCoalesced, false},
        {"left command + v", QStringLiteral("v"), leftCommandOnly, false},
        {"left command + C (layout gives upper case)", QStringLiteral("C"), leftCommandOnly, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        copies = 0;
        monitor.typeKey(c.characters, c.flags);
        EXPECT_EQ(copies, c.reported ? 1 : 0);
        // After a whole keystroke the armed flag must be clear again, so no case leaks into the
        // next.
        EXPECT_FALSE(detector->cmdKeyIsDown());
    }
}

// The decision is made at key-down: the key-up still reports even though its flags no longer carry
// command.
TEST_F(EventCopyTest, CommandReleasedBeforeTheKeyStillCounts) {
    key(GlobalEventType::KeyDown, QStringLiteral("c"), leftCommandOnly);
    EXPECT_TRUE(detector->cmdKeyIsDown());
    key(GlobalEventType::KeyUp, QStringLiteral("c"), nonCoalesced);
    EXPECT_EQ(copies, 1);
}

// A command key-down on another letter does not arm. Its key-up clears the flag, so a later c
// key-up without a key-down reports nothing.
TEST_F(EventCopyTest, AnyKeyUpClearsTheFlag) {
    key(GlobalEventType::KeyDown, QStringLiteral("a"), leftCommandOnly);
    key(GlobalEventType::KeyUp, QStringLiteral("a"), leftCommandOnly);
    key(GlobalEventType::KeyUp, QStringLiteral("c"), nonCoalesced);
    EXPECT_EQ(copies, 0);
}

// The program copied from may take the clipboard after the key is released, and its
// contents are read after that: the first new contents after a copy keystroke count too.
TEST_F(EventCopyTest, ContentsReadJustAfterACopyKeystrokeAreReportedOnce) {
    // Contents read with no copy keystroke before them are not reported.
    pasteboard.setContents(QStringLiteral("no keystroke"), std::nullopt);
    EXPECT_EQ(copies, 0);
    monitor.typeKey(QStringLiteral("c"), leftCommandOnly);
    EXPECT_EQ(copies, 1);
    // The keystroke reported once already, and the first contents read after it report once more.
    // Later reads do not.
    pasteboard.setContents(QStringLiteral("copied"), std::nullopt);
    EXPECT_EQ(copies, 2);
    pasteboard.setContents(QStringLiteral("later, without a keystroke"), std::nullopt);
    EXPECT_EQ(copies, 2);

    // This keystroke reports at once. After stop, the contents read it armed must not be reported,
    // so the count ends at 3.
    monitor.typeKey(QStringLiteral("x"), leftCommandOnly);
    detector->stop();
    pasteboard.setContents(QStringLiteral("after stop"), std::nullopt);
    EXPECT_EQ(copies, 3);
}

TEST_F(EventCopyTest, StopRemovesBothMonitors) {
    // Construction installs exactly one key-down and one key-up monitor.
    EXPECT_EQ(monitor.monitorCount(GlobalEventType::KeyDown), 1);
    EXPECT_EQ(monitor.monitorCount(GlobalEventType::KeyUp), 1);
    detector->stop();
    EXPECT_EQ(monitor.monitorCount(), 0);
    // stop must clear both tokens as well as remove the monitors.
    EXPECT_FALSE(detector->keyUp().has_value());
    EXPECT_FALSE(detector->keyDown().has_value());
    monitor.typeKey(QStringLiteral("c"), leftCommandOnly);
    EXPECT_EQ(copies, 0);
}

TEST_F(EventCopyTest, MonitorsOfADroppedDetectorDoNothing) {
    detector.reset();
    // Destroying without stop leaves both handlers registered, yet a copy keystroke afterwards
    // must not reach the dropped detector.
    EXPECT_EQ(monitor.monitorCount(), 2); // dropped without stop: left installed, harmlessly
    monitor.typeKey(QStringLiteral("c"), leftCommandOnly);
    EXPECT_EQ(copies, 0);
}

// When the monitor refuses, the detector keeps no tokens, and stop must still run and leave no
// monitor installed.
TEST(EventCopyRefusedTest, RefusedMonitorsLeaveNoTokens) {
    InMemoryGlobalEventMonitor monitor;
    InMemoryPasteboard pasteboard;
    monitor.setRefusesMonitors(true);
    EventCopy detector(monitor, pasteboard);
    EXPECT_FALSE(detector.keyUp().has_value());
    EXPECT_FALSE(detector.keyDown().has_value());
    detector.stop();
    EXPECT_EQ(monitor.monitorCount(), 0);
}

} // namespace
