/*
 * Drives ShortcutView, the recording control, through clicks, recording events, Qt key events,
 * drawing state, tool tips, accessibility and a user-defaults binding. The fixture wires one view
 * to a validator, a defaults controller over the standard user defaults, and the in-memory layout.
 * It also replaces the static beep and alert handlers with counters so tests can read what the
 * view reported. Because those handlers, the current layout and the recording view are static,
 * TearDown stops recording and resets them. Most checks read draw steps, announcements and the
 * static key-monitor count instead of pixels, so state can be asserted without rendering.
 */
#include "shortcuts/ui/ShortcutView.h"
#include "shortcuts/binding/ShortcutDefaultsController.h"
#include "shortcuts/binding/ShortcutDictionaryTransformer.h"
#include "shortcuts/binding/ShortcutValidator.h"
#include "shortcuts/ui/ShortcutMenuCheck.h"

#include "TestSupport.h"
#include "platform/UserDefaults.h"
#include "platform/inmemory/InMemoryKeyboardLayout.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

constexpr quint64 shift = Shortcut::ShiftFlag;
constexpr quint64 control = Shortcut::ControlFlag;
constexpr quint64 option = Shortcut::OptionFlag;
constexpr quint64 command = Shortcut::CommandFlag;

struct ShortcutViewTest : ::testing::Test {
    TestEnvironment env;
    InMemoryKeyboardLayout layout;
    ShortcutValidator validator;
    ShortcutDefaultsController defaults{UserDefaults::standard()};
    ShortcutView view;
    // Filled by the handlers set in SetUp: beeps counts beep requests, alerts gets message then
    // informative text for each alert, and changes counts value-change callbacks.
    int beeps = 0;
    QStringList alerts;
    int changes = 0;

    void SetUp() override {
        KeyboardLayout::setCurrent(&layout);
        // The beep and alert handlers are static and shared by every view, so they are set here
        // and cleared in TearDown.
        ShortcutView::setBeepHandler([this] { ++beeps; });
        ShortcutView::setAlertHandler(
            [this](const QString& message, const QString& info) { alerts << message << info; });
        view.setShortcutValidator(&validator);
        view.setDefaultsController(&defaults);
        view.setShortcutValueChange([this](ShortcutView*) { ++changes; });
        // A fixed size makes the shortcut and hint rectangles, and the 160-point width used in
        // DrawingTexts, predictable.
        view.resize(160, 24);
    }
    void TearDown() override {
        // Stopping recording first releases the static recording slot and key monitor, whose
        // counts later tests assert.
        view.setRecording(false);
        ShortcutView::setBeepHandler({});
        ShortcutView::setAlertHandler({});
        KeyboardLayout::setCurrent(nullptr);
    }
    // Titles of the draw steps in drawing order, used to read what the control shows without
    // painting it.
    QStringList titles() const {
        QStringList result;
        for (const auto& step : view.drawSteps()) {
            result << step.title;
        }
        return result;
    }
    // Only a press is sent, and the state changes checked below happen on that press alone.
    void click(const QPoint& at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, view.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&view, &press);
    }
    QPoint inShortcutArea() const { return view.shortcutRect().center(); }
    QPoint inHintArea() const { return view.hintRect().center(); }
    // A key event sent the way Qt delivers one, through the application's event filters.
    bool key(int qtKey, Qt::KeyboardModifiers modifiers, QEvent::Type type = QEvent::KeyPress) {
        QKeyEvent event(type, qtKey, modifiers);
        // The event starts unaccepted, so the return value tells whether the view, or a filter on
        // the way, took it.
        event.setAccepted(false);
        QApplication::sendEvent(&view, &event);
        return event.isAccepted();
    }
};

TEST_F(ShortcutViewTest, StateTableOfClicks) {
    // No shortcut, not recording: either area starts recording.
    click(inHintArea());
    EXPECT_TRUE(view.isRecording());
    click(inShortcutArea()); // recording, shortcut area: nothing
    EXPECT_TRUE(view.isRecording());
    click(inHintArea()); // recording, hint area: stop
    EXPECT_FALSE(view.isRecording());

    // With a value set, a click in the shortcut area starts recording. A hint-area click while
    // recording cancels and keeps the old value, announced as set.
    view.setShortcutValue(Shortcut(9, command));
    click(inShortcutArea());
    EXPECT_TRUE(view.isRecording());
    click(inHintArea()); // stop recording, the old shortcut stays
    EXPECT_FALSE(view.isRecording());
    EXPECT_EQ(view.shortcutValue(), Shortcut(9, command));
    EXPECT_EQ(view.lastAnnouncement(), QStringLiteral("Shortcut set"));

    view.setRecording(true);
    view.setRecording(false);
    // changes is zeroed after the toggle, so the 2 below is one call for setShortcutValue and one
    // for the clear from the hint-area click while idle.
    changes = 0;
    QString before = view.lastAnnouncement();
    view.setShortcutValue(Shortcut(9, command));
    click(inHintArea()); // not recording, hint area: clear, no announcement
    EXPECT_FALSE(view.shortcutValue());
    EXPECT_FALSE(view.isRecording());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(view.lastAnnouncement(), before);

    // A disabled view ignores clicks and does not start recording.
    view.setEnabled(false);
    click(inShortcutArea());
    EXPECT_FALSE(view.isRecording());
}

TEST_F(ShortcutViewTest, RecordingRules) {
    view.setShortcutValue(Shortcut(9, command));
    view.setRecording(true);

    // handleRecordingEvent returns whether the view consumed the event; Tab is not consumed and
    // recording goes on.
    EXPECT_FALSE(view.handleRecordingEvent(Shortcut(48, 0))); // Tab passes on
    EXPECT_TRUE(view.isRecording());

    // Shift+V fails validation, so the view beeps and keeps recording instead of storing it.
    EXPECT_TRUE(view.handleRecordingEvent(Shortcut(9, shift))); // Shift+V: beep, keep recording
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(view.isRecording());

    // An event with only modifiers held changes the placeholder to their symbols, and the last
    // draw step shows the same text.
    EXPECT_TRUE(view.handleRecordingEvent(Shortcut(59, control | option))); // modifiers only
    EXPECT_EQ(view.shortcutPlaceholder(), QStringLiteral("\u2303\u2325"));
    EXPECT_EQ(titles().last(), QStringLiteral("\u2303\u2325"));

    EXPECT_TRUE(view.handleRecordingEvent(Shortcut(53, 0))); // Escape: old shortcut stays
    EXPECT_FALSE(view.isRecording());
    EXPECT_EQ(view.shortcutValue(), Shortcut(9, command));
    EXPECT_FALSE(view.shortcutPlaceholder());

    // A valid combination ends recording and becomes the value.
    view.setRecording(true);
    EXPECT_TRUE(view.handleRecordingEvent(Shortcut(9, shift | command)));
    EXPECT_FALSE(view.isRecording());
    EXPECT_EQ(view.shortcutValue(), Shortcut(9, shift | command));

    view.setRecording(true);
    // Command+Q is not consumed: recording stops and the event is left for the application.
    EXPECT_FALSE(view.handleRecordingEvent(Shortcut(12, command))); // Command+Q stops and passes on
    EXPECT_FALSE(view.isRecording());

    view.setRecording(true);
    EXPECT_TRUE(view.handleRecordingEvent(Shortcut(117, 0))); // Forward Delete clears
    EXPECT_FALSE(view.shortcutValue());
    EXPECT_FALSE(view.isRecording());
    // Clearing is announced, unlike the idle hint-area clear in the click test.
    EXPECT_EQ(view.lastAnnouncement(), QStringLiteral("Shortcut cleared"));
}

// Shift+Command+V passes the validity rules, but the installed main-menu check finds it on the
// Quit action. The view therefore shows an alert, stores nothing, keeps recording and keeps its
// one key monitor.
TEST_F(ShortcutViewTest, CombinationUsedByTheMenuShowsTheAlertAndKeepsRecording) {
    QMenu menu;
    QAction* quit = menu.addAction(QStringLiteral("Quit"));
    // The action's Qt::META shortcut is what the menu check matches against the Command flag here.
    quit->setShortcut(QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_V));
    ShortcutMenuCheck::installMainMenu(validator, &menu);
    view.setRecording(true);
    EXPECT_TRUE(view.handleRecordingEvent(Shortcut(9, shift | command)));
    EXPECT_TRUE(view.isRecording());
    EXPECT_FALSE(view.shortcutValue());
    // One alert adds two entries: its message naming the combination, and informative text naming
    // the menu item.
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts[0], QStringLiteral("The key combination \u21E7\u2318V cannot be used"));
    EXPECT_TRUE(alerts[1].contains(QStringLiteral("\u2018Quit\u2019")));
    EXPECT_EQ(ShortcutView::keyMonitorCount(), 1);
}

TEST_F(ShortcutViewTest, KeyEventsReachTheRecordingControlThroughTheApplication) {
    view.setRecording(true);
    // Modifier presses and releases are consumed while recording. Pressing Control then Alt shows
    // both symbols, and releasing Alt leaves only Control.
    EXPECT_TRUE(key(Qt::Key_Control, Qt::NoModifier));
    EXPECT_TRUE(key(Qt::Key_Alt, Qt::ControlModifier));
    EXPECT_EQ(view.shortcutPlaceholder(), QStringLiteral("\u2303\u2325"));
    EXPECT_TRUE(key(Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier, QEvent::KeyRelease));
    EXPECT_EQ(view.shortcutPlaceholder(), QStringLiteral("\u2303"));
    // Control+Meta+K is stored as key code 40 with Control and Command, which ends recording and
    // removes the key monitor.
    EXPECT_TRUE(key(Qt::Key_K, Qt::ControlModifier | Qt::MetaModifier));
    EXPECT_FALSE(view.isRecording());
    EXPECT_EQ(view.shortcutValue(), Shortcut(40, control | command));
    EXPECT_EQ(ShortcutView::keyMonitorCount(), 0);
    EXPECT_FALSE(key(Qt::Key_L, Qt::ControlModifier)); // no longer recording: not taken
    EXPECT_EQ(view.shortcutValue(), Shortcut(40, control | command));
}

TEST_F(ShortcutViewTest, OnlyOneControlRecordsAtATime) {
    ShortcutView second;
    view.setRecording(true);
    // Starting a second view stops the first, so recordingView and the single key monitor now
    // belong to the second one.
    second.setRecording(true);
    EXPECT_FALSE(view.isRecording());
    EXPECT_TRUE(second.isRecording());
    EXPECT_EQ(ShortcutView::recordingView(), &second);
    EXPECT_EQ(ShortcutView::keyMonitorCount(), 1);
    second.setEnabled(false); // disabling stops it
    EXPECT_FALSE(second.isRecording());
    EXPECT_EQ(ShortcutView::keyMonitorCount(), 0);
    second.setRecording(true); // a disabled control never records
    EXPECT_FALSE(second.isRecording());
}

TEST_F(ShortcutViewTest, DrawingTexts) {
    // Idle and empty, the view draws a single prompt step.
    EXPECT_EQ(titles(), QStringList({QStringLiteral("Record Shortcut")}));
    view.setRecording(true);
    // While recording, a hint glyph comes first and the prompt comes last, drawn highlighted over
    // the shortcut rect.
    EXPECT_EQ(titles(), QStringList({QStringLiteral("\u238B"), QStringLiteral("Type Shortcut")}));
    EXPECT_EQ(view.drawSteps().last().frame, view.shortcutRect());
    EXPECT_TRUE(view.drawSteps().last().on);
    view.setRecording(false);
    view.setShortcutValue(Shortcut(9, option));
    // With a value and not recording, the hint step becomes a right-aligned delete glyph followed
    // by the description.
    EXPECT_EQ(titles(), QStringList({QStringLiteral("\u2715"), QStringLiteral("\u2325V")}));
    EXPECT_EQ(view.drawSteps().first().alignment, Qt::AlignRight | Qt::AlignVCenter);
    // Without the delete button only the description is drawn, and recording with a value asks for
    // a new shortcut.
    view.setShowsDeleteButton(false);
    EXPECT_EQ(titles(), QStringList({QStringLiteral("\u2325V")}));
    view.setRecording(true);
    EXPECT_EQ(titles(), QStringList({QStringLiteral("\u238B"), QStringLiteral("Type New Shortcut")}));

    // The hint width follows the style, 23, 25, 26 and 15 for styles 0 to 3. The shortcut rect
    // takes the rest of the width, 160 - 15 = 145 for style 3.
    EXPECT_EQ(view.hintWidth(), 23);
    view.setStyle(1);
    EXPECT_EQ(view.hintWidth(), 25);
    EXPECT_EQ(view.drawSteps().first().frame.top(), 1); // drawn one point lower
    view.setStyle(2);
    EXPECT_EQ(view.hintWidth(), 26);
    view.setStyle(3);
    EXPECT_EQ(view.hintWidth(), 15);
    EXPECT_EQ(view.shortcutRect().width(), 160 - 15);

    // Rendering itself works in every state (a screenshot for the record).
    view.setStyle(0);
    // The view is shown before grab renders it. The output folder comes from an environment
    // variable with a build-relative default, and is created if missing.
    view.show();
    const QString folder = qEnvironmentVariable("ZERAZ_TEST_OUTPUT_DIR", QStringLiteral("build/test-output"));
    QDir().mkpath(folder);
    EXPECT_TRUE(view.grab().save(folder + QStringLiteral("/shortcut-view-recording.png")));
}

TEST_F(ShortcutViewTest, HintingChangesTheRecordingTexts) {
    view.show();
    view.setRecording(true);
    // A mouse move over the hint area while recording turns hinting on, which swaps the prompt for
    // Cancel, or for Use Old Shortcut once a value exists.
    QMouseEvent move(QEvent::MouseMove, inHintArea(), view.mapToGlobal(inHintArea()), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    EXPECT_TRUE(view.isHinting());
    EXPECT_EQ(titles().last(), QStringLiteral("Cancel"));
    view.setShortcutValue(Shortcut(9, command));
    EXPECT_EQ(titles().last(), QStringLiteral("Use Old Shortcut"));
    QEvent leave(QEvent::Leave);
    // A Leave event ends hinting.
    QApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(view.isHinting());
}

TEST_F(ShortcutViewTest, ToolTipsOnlyForAnIdleEnabledShortcut) {
    // Tool tips appear only with a value set, the view enabled and not recording; the hint area
    // then offers deletion.
    EXPECT_EQ(view.toolTipAt(inShortcutArea()), QString());
    view.setShortcutValue(Shortcut(9, command));
    EXPECT_EQ(view.toolTipAt(inShortcutArea()), QStringLiteral("Click to record new shortcut"));
    EXPECT_EQ(view.toolTipAt(inHintArea()), QStringLiteral("Delete shortcut"));
    view.setRecording(true);
    EXPECT_EQ(view.toolTipAt(inHintArea()), QString());
    view.setRecording(false);
    view.setEnabled(false);
    EXPECT_EQ(view.toolTipAt(inShortcutArea()), QString());
}

TEST_F(ShortcutViewTest, AccessibilityButtonLabelHelpAndPress) {
    EXPECT_EQ(view.accessibleLabel(), QStringLiteral("Empty keyboard shortcut"));
    view.setShortcutValue(Shortcut(9, option));
    EXPECT_EQ(view.accessibleLabel(), QStringLiteral("\u2325V keyboard shortcut"));
    // The accessible interface reports a button named from the description. Its press action
    // starts recording, just as accessibilityPress does, and accessibilityPress returns false when
    // already recording.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("\u2325V keyboard shortcut"));
    EXPECT_TRUE(accessible->text(QAccessible::Help).startsWith(QStringLiteral("To record a new shortcut")));
    ASSERT_NE(accessible->actionInterface(), nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(view.isRecording());
    EXPECT_FALSE(view.accessibilityPress()); // already recording
    // The view takes no keyboard focus until setAcceptsFirstResponder(true) switches it to strong
    // focus.
    EXPECT_EQ(view.focusPolicy(), Qt::NoFocus);
    view.setAcceptsFirstResponder(true);
    EXPECT_EQ(view.focusPolicy(), Qt::StrongFocus);
}

TEST_F(ShortcutViewTest, BindingStoresAndFollowsTheUserDefault) {
    const QString key = QStringLiteral("recordedShortcut");
    view.setAssociatedUserDefaultsKey(key);
    EXPECT_EQ(view.associatedUserDefaultsKey(), key);
    // With a bound key, setting the value writes the archived shortcut to the standard user
    // defaults, and a change made through the defaults controller flows back into the view.
    view.setShortcutValue(Shortcut(9, command));
    EXPECT_EQ(Shortcut::fromArchivedData(UserDefaults::standard().object(key).toByteArray()),
              Shortcut(9, command));
    defaults.setValue(key, Shortcut(40, control).archivedData());
    EXPECT_EQ(view.shortcutValue(), Shortcut(40, control));

    ShortcutDictionaryTransformer dictionary;
    // With the dictionary transformer, the stored value becomes a map whose keyCode entry holds
    // the key code, 10 here.
    view.setAssociatedUserDefaultsKey(key, &dictionary);
    view.setShortcutValue(Shortcut(10, option));
    EXPECT_EQ(UserDefaults::standard().object(key).toMap().value(QStringLiteral("keyCode")).toInt(), 10);

    // A transformer that refuses reverse transformation makes setting a value log the warning
    // checked below.
    struct OneWay final : ShortcutValueTransformer {
        std::optional<Shortcut> transformedValue(const QVariant&) const override { return std::nullopt; }
        QVariant reverseTransformedValue(const std::optional<Shortcut>&) const override { return {}; }
        bool allowsReverseTransformation() const override { return false; }
    } oneWay;
    view.setAssociatedUserDefaultsKey(key, &oneWay);
    view.setShortcutValue(Shortcut(11, command));
    EXPECT_TRUE(env.logged(
        QStringLiteral("WARNING: binding \"shortcutValue\" has value transformer, but it doesn't "
                       "allow reverse transformations in -[ShortcutView propagateValue:forBinding:]")));
    // An empty key with a null transformer removes the binding; the cast picks the overload that
    // takes a transformer pointer.
    view.setAssociatedUserDefaultsKey(QString(), static_cast<const ShortcutValueTransformer*>(nullptr));
    EXPECT_FALSE(view.associatedUserDefaultsKey());
}

} // namespace
