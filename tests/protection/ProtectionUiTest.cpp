// The PIN pad and the password strip on a real X server (the test session's Xvfb).
#include "protection/KeychainWrapper.h"
#include "protection/ui/PasswordGeneratorCell.h"
#include "protection/ui/ProtectedPane.h"
#include "protection/ui/UnlockView.h"

#include "TestSupport.h"
#include "platform/inmemory/InMemoryPasteboard.h"
#include "platform/inmemory/InMemorySecretStore.h"
#include "platform/linux/GetrandomPasswordSuggestion.h"
#include "platform/x11/X11Pasteboard.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The key the pad stores its PIN under; tests read it back through the wrapper to see what was
// saved.
const QString PinKey = QStringLiteral("kqlut-cqk");
// Two bullets: the PIN field shows one per typed digit.
const QString Bullets2 = QString(2, QChar(0x2022));

// Saves a picture of `widget` for a person to look at: $ZERAZ_TEST_OUTPUT_DIR/protection-<name>[@2x].png.
void screenshot(QWidget* widget, const QString& name) {
    // Output folder: ZERAZ_TEST_OUTPUT_DIR if set, otherwise test-output under ZERAZ_BINARY_DIR,
    // or under the working directory when that is unset too.
    QString dir = qEnvironmentVariable("ZERAZ_TEST_OUTPUT_DIR");
    if (dir.isEmpty()) {
        dir = qEnvironmentVariable("ZERAZ_BINARY_DIR", QStringLiteral(".")) + QStringLiteral("/test-output");
    }
    QDir().mkpath(dir);
    const qreal ratio = widget->devicePixelRatioF();
    // For example, a ratio of 2 gives "@2x" and 1.5 gives "@1.5x"; a ratio of 1 adds nothing.
    const QString suffix = ratio > 1.0 ? QStringLiteral("@%1x").arg(ratio) : QString();
    const QPixmap picture = widget->grab();
    // A failed ASSERT here only leaves screenshot; the calling test continues.
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(picture.save(dir + QStringLiteral("/protection-") + name + suffix + QStringLiteral(".png")));
}

// Stands in for the popup: 345 px wide, the list area below a 60 px header.
struct PopupFrame {
    QWidget window;
    // No margins and no spacing, so added widgets span the full 345 px width.
    PopupFrame() {
        window.resize(345, 600);
        window.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // The layout reparents the widget to window, which then owns and deletes it.
    void add(QWidget* content) { window.layout()->addWidget(content); }
    void show() {
        window.show();
        // An ASSERT inside a member function only returns from show(), not from the test.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

struct UnlockViewTest : ::testing::Test {
    TestEnvironment env;
    InMemorySecretStore store;
    KeychainWrapper keychain{QStringLiteral("io.github.zeraz"), std::nullopt, store};
    PopupFrame frame;
    UnlockView* view = nullptr;
    int unlocked = 0;
    int reset = 0;

    // The PIN is written before the view is built, so the view starts in unlock mode; with nullopt
    // it starts in set mode.
    void open(std::optional<QString> storedPin) {
        if (storedPin) {
            ASSERT_TRUE(keychain.writeString(*storedPin, PinKey));
        }
        // Raw new: frame.add reparents the view to the frame's window, which owns it from then on.
        view = new UnlockView(keychain);
        view->didUnlock = [this] {
            ++unlocked;
        };
        view->didResetPin = [this] {
            ++reset;
        };
        frame.add(view);
        frame.show();
    }
    // Asserting visible and enabled makes a click on a hidden or disabled button fail the test
    // instead of doing nothing.
    void click(const QString& title) {
        QPushButton* button = view->button(title);
        ASSERT_NE(button, nullptr) << title.toStdString();
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << title.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

TEST_F(UnlockViewTest, EveryTitleOfThePadIsAButtonThatFeedsThePresenter) {
    open(QStringLiteral("1"));
    for (int digit = 0; digit <= 9; ++digit) {
        click(QString::number(digit));
    }
    EXPECT_EQ(view->pinTextField()->text(), QString(10, QChar(0x2022)));
    click(QStringLiteral("<"));
    EXPECT_EQ(view->pinTextField()->text(), QString());
    click(QStringLiteral("3"));
    click(QStringLiteral("clear"));
    EXPECT_EQ(view->pinTextField()->text(), QString());
    // button() finds these by title even though only some of them are visible in the current mode.
    for (const char* title : {"unlock", "set pin", "reset pin"}) {
        EXPECT_NE(view->button(QString::fromLatin1(title)), nullptr) << title;
    }
}

TEST_F(UnlockViewTest, ScreenshotSetModeThenSetPinUnlocks) {
    open(std::nullopt);
    EXPECT_TRUE(view->butSet()->isVisible());
    EXPECT_FALSE(view->butUnlock()->isVisible());
    EXPECT_FALSE(view->butReset()->isVisible());
    EXPECT_FALSE(view->resetTextField()->isVisible());
    EXPECT_FALSE(view->butSet()->isEnabled());
    EXPECT_FALSE(view->keyringTextField()->isVisible());
    screenshot(&frame.window, QStringLiteral("pinpad-set"));

    click(QStringLiteral("4"));
    click(QStringLiteral("5"));
    EXPECT_EQ(view->pinTextField()->text(), Bullets2);
    EXPECT_TRUE(view->butSet()->isEnabled());
    screenshot(&frame.window, QStringLiteral("pinpad-set-typed"));
    click(QStringLiteral("set pin"));
    // Unlocking is reported asynchronously, so the test waits on the event loop.
    EXPECT_TRUE(waitUntil([this] { return unlocked == 1; }));
    EXPECT_EQ(keychain.readString(PinKey), QStringLiteral("45"));
}

TEST_F(UnlockViewTest, ScreenshotUnlockModeThenKeyboardDigitsAndEnterUnlock) {
    open(QStringLiteral("12"));
    EXPECT_FALSE(view->butSet()->isVisible());
    EXPECT_TRUE(view->butUnlock()->isVisible());
    EXPECT_TRUE(view->butReset()->isVisible());
    EXPECT_TRUE(view->resetTextField()->isVisible());
    screenshot(&frame.window, QStringLiteral("pinpad-unlock"));

    view->handleDigit(1);
    view->handleDigit(2);
    view->handleDigit(12); // not a digit: ignored
    view->handleEnter();
    EXPECT_EQ(unlocked, 0) << "reported from the event loop, not from inside the input";
    EXPECT_TRUE(waitUntil([this] { return unlocked == 1; }));
    // Keeps the event loop running a little longer to show that the unlock is reported only once.
    processEventsFor(50);
    EXPECT_EQ(unlocked, 1);
    EXPECT_EQ(view->errorTextField()->text(), QString());
}

TEST_F(UnlockViewTest, ScreenshotWrongPinShowsTheError) {
    open(QStringLiteral("12"));
    click(QStringLiteral("1"));
    click(QStringLiteral("3"));
    click(QStringLiteral("unlock"));
    // A wrong PIN shows the error, empties the entry and, with the entry empty, disables unlock.
    EXPECT_EQ(view->errorTextField()->text(), QStringLiteral("Incorrect pin!"));
    EXPECT_EQ(view->pinTextField()->text(), QString());
    EXPECT_FALSE(view->butUnlock()->isEnabled());
    screenshot(&frame.window, QStringLiteral("pinpad-error"));
    processEventsFor(50);
    EXPECT_EQ(unlocked, 0);
}

// A reset with the correct PIN deletes the stored item, reports a reset instead of an unlock and
// switches to set mode.
TEST_F(UnlockViewTest, ResetPinRemovesItAndSwitchesToSetMode) {
    open(QStringLiteral("12"));
    click(QStringLiteral("1"));
    click(QStringLiteral("2"));
    click(QStringLiteral("reset pin"));
    EXPECT_TRUE(waitUntil([this] { return reset == 1; }));
    EXPECT_EQ(unlocked, 0);
    EXPECT_EQ(keychain.readString(PinKey), std::nullopt);
    EXPECT_TRUE(view->butSet()->isVisible());
    EXPECT_FALSE(view->butUnlock()->isVisible());
}

TEST_F(UnlockViewTest, ScreenshotNoKeyringIsSaidUnderThePad) {
    // Made unavailable before open, so the view finds no keyring from the start.
    store.setAvailable(false);
    open(std::nullopt);
    EXPECT_TRUE(view->keyringTextField()->isVisible());
    EXPECT_EQ(view->keyringTextField()->text(),
              QStringLiteral("No keyring available: the PIN cannot be kept."));
    // The notice sits below the set button: its top edge is lower than the button's bottom edge.
    EXPECT_GT(view->keyringTextField()->geometry().top(), view->butSet()->geometry().bottom());
    screenshot(&frame.window, QStringLiteral("pinpad-no-keyring"));
}

TEST_F(UnlockViewTest, ScreenshotDarkThemeFollowsThePalette) {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x24, 0x26, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xe8, 0xea, 0xed));
    dark.setColor(QPalette::Base, QColor(0x1b, 0x1c, 0x20));
    dark.setColor(QPalette::Text, QColor(0xe8, 0xea, 0xed));
    dark.setColor(QPalette::Button, QColor(0x30, 0x32, 0x38));
    dark.setColor(QPalette::ButtonText, QColor(0xe8, 0xea, 0xed));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0x8b, 0xd9));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    // Set on the window before the view exists; the view is expected to build its style sheet from
    // the inherited palette, checked through the Text/WindowText colour #e8eaed.
    frame.window.setPalette(dark);
    open(QStringLiteral("12"));
    // "1" against the stored "12" puts the pad into its error state for the dark screenshot.
    view->handleDigit(1);
    view->handleEnter();
    EXPECT_TRUE(view->styleSheet().contains(QStringLiteral("#e8eaed")))
        << view->palette().color(QPalette::Window).name().toStdString() << " "
        << view->palette().color(QPalette::WindowText).name().toStdString();
    screenshot(&frame.window, QStringLiteral("pinpad-dark"));
}

TEST_F(UnlockViewTest, OwnerMayDeleteTheViewFromDidUnlock) {
    open(QStringLiteral("7"));
    QPointer<UnlockView> guard(view);
    // The view must not touch its own members after calling didUnlock, since the callback may
    // delete it; the QPointer confirms the deletion happened.
    view->didUnlock = [this] {
        ++unlocked;
        delete view;
        view = nullptr;
    };
    click(QStringLiteral("7"));
    click(QStringLiteral("unlock"));
    EXPECT_TRUE(waitUntil([this] { return unlocked == 1; }));
    EXPECT_TRUE(guard.isNull());
}

TEST_F(UnlockViewTest, TypingOnTheShownWindowWithXdotoolUnlocks) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    open(QStringLiteral("2580"));
    frame.window.activateWindow();
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame.window));
    const QString window = QString::number(frame.window.winId());
    // windowactivate --sync waits until the X server reports the window active, so the typed keys
    // reach it.
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                            QStringLiteral("30"), QStringLiteral("2580")}),
              0);
    // Waits for four bullets before pressing Return, so Enter cannot overtake the digits still
    // queued.
    EXPECT_TRUE(waitUntil([this] { return view->pinTextField()->text().size() == 4; }));
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}),
              0);
    EXPECT_TRUE(waitUntil([this] { return unlocked == 1; }));
}

struct PasswordGeneratorCellTest : ::testing::Test {
    TestEnvironment env;
    InMemoryPasteboard pasteboard;
    GetrandomPasswordSuggestion service;
    PopupFrame frame;
    PasswordGeneratorCell* cell = nullptr;
    QStringList saved;
    int locked = 0;

    // The expanding list widget takes all spare height, pushing the strip to the bottom as in the
    // popup.
    void SetUp() override {
        auto* list = new QWidget;
        list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        frame.add(list);
        cell = addCell(pasteboard);
        frame.show();
    }

    // Lets a test add a second cell bound to a different pasteboard, such as the X11 one.
    PasswordGeneratorCell* addCell(Pasteboard& target) {
        auto* added = new PasswordGeneratorCell(target, &service);
        added->didClickSave = [this](const QString& password) {
            saved << password;
        };
        added->didClickLock = [this] {
            ++locked;
        };
        frame.add(added);
        return added;
    }
};

TEST_F(PasswordGeneratorCellTest, ScreenshotOfTheStrip) {
    // The strip's fixed height is 50 px.
    EXPECT_EQ(cell->height(), 50);
    EXPECT_EQ(cell->butGenerate()->text(), QStringLiteral("generate"));
    EXPECT_EQ(cell->butLock()->text(), QStringLiteral("lock"));
    screenshot(cell, QStringLiteral("generator-strip"));
    screenshot(&frame.window, QStringLiteral("generator-in-list"));
}

TEST_F(PasswordGeneratorCellTest, GenerateCopiesAConcealedPasswordAndHandsItOverOnce) {
    const QRegularExpression format(QStringLiteral("^[a-zA-Z0-9]{6}-[a-zA-Z0-9]{6}-[a-zA-Z0-9]{6}$"));
    QTest::mouseClick(cell->butGenerate(), Qt::LeftButton);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(format.match(saved.first()).hasMatch());
    EXPECT_EQ(cell->password(), saved.first());
    EXPECT_EQ(pasteboard.plainText(), saved.first());
    EXPECT_TRUE(pasteboard.isConcealed());
    EXPECT_FALSE(cell->passwordTextField()->text().contains(saved.first())) << "never shown in clear";

    // A second click makes a different password and replaces the clipboard contents; lock is not
    // reported.
    QTest::mouseClick(cell->butGenerate(), Qt::LeftButton);
    ASSERT_EQ(saved.size(), 2);
    EXPECT_NE(saved.at(0), saved.at(1));
    EXPECT_EQ(pasteboard.plainText(), saved.at(1));
    EXPECT_EQ(locked, 0);
}

TEST_F(PasswordGeneratorCellTest, LockReportsOnlyTheLock) {
    QTest::mouseClick(cell->butLock(), Qt::LeftButton);
    EXPECT_EQ(locked, 1);
    EXPECT_TRUE(saved.isEmpty());
    // plainText() is nullopt because nothing was copied.
    EXPECT_EQ(pasteboard.plainText(), std::nullopt);
}

TEST_F(PasswordGeneratorCellTest, WithoutCallbacksGenerateStillMakesAPassword) {
    cell->didClickSave = nullptr;
    cell->didClickLock = nullptr;
    QTest::mouseClick(cell->butGenerate(), Qt::LeftButton);
    QTest::mouseClick(cell->butLock(), Qt::LeftButton);
    // Without callbacks the cell still generates; 20 characters are three groups of six plus two
    // hyphens.
    EXPECT_EQ(cell->password().size(), 20);
}

QString xclip(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xclip"), arguments);
    // Keep our event loop running: we own the clipboard and must answer xclip.
    waitUntil([&process] { return process.state() == QProcess::NotRunning; }, 10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST_F(PasswordGeneratorCellTest, OnTheX11ClipboardThePasswordIsMarkedForPasswordManagers) {
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
        GTEST_SKIP() << "xclip is not installed";
    }
    X11Pasteboard x11;
    PasswordGeneratorCell* x11Cell = addCell(x11);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(x11Cell));
    QTest::mouseClick(x11Cell->butGenerate(), Qt::LeftButton);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(xclip({QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}),
              saved.first());
    const QString targets =
        xclip({QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
               QStringLiteral("-t"), QStringLiteral("TARGETS")});
    // Besides plain text, the clipboard offers the KDE password-manager hint target.
    EXPECT_TRUE(targets.contains(QStringLiteral("x-kde-passwordManagerHint"))) << targets.toStdString();
    delete x11Cell; // goes before the clipboard it writes to
}

// The pane the popup embeds: at most one of the two views, placed in the list's room.
struct ProtectedPaneTest : ::testing::Test {
    // Declared before pane, so store, keychain, pasteboard, service and host all exist when pane
    // is built with references to them.
    TestEnvironment env;
    InMemorySecretStore store;
    KeychainWrapper keychain{QStringLiteral("io.github.zeraz"), std::nullopt, store};
    InMemoryPasteboard pasteboard;
    GetrandomPasswordSuggestion service;
    QWidget host;
    ProtectedPane pane{&host, keychain, pasteboard, &service};
    QStringList reports;

    void SetUp() override {
        QObject::connect(&pane, &ProtectedPane::unlocked, [this] { reports << QStringLiteral("unlocked"); });
        QObject::connect(&pane, &ProtectedPane::pinReset, [this] { reports << QStringLiteral("reset"); });
        QObject::connect(&pane, &ProtectedPane::lockRequested, [this] { reports << QStringLiteral("lock"); });
        QObject::connect(&pane, &ProtectedPane::passwordSaved, [this](const QString& password) {
            // Only the length is recorded, so the expected "saved 20" does not depend on the
            // random password.
            reports << QStringLiteral("saved %1").arg(password.size());
        });
        host.resize(345, 600);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
};

TEST_F(ProtectedPaneTest, PinPadCoversTheListAndTakesTypedPinCommands) {
    // The list's room inside the 345x600 host: 1 px on each side and 60 px of header above,
    // running down to y 598.
    const QRect area(1, 60, 343, 539);
    // layout() returns the room left for the list; with nothing shown that is the whole area.
    EXPECT_EQ(pane.layout(area), area) << "nothing shown leaves the list alone";
    pane.handlePinInput(QStringLiteral("4")); // no pad: ignored

    ASSERT_TRUE(keychain.writeString(QStringLiteral("45"), PinKey));
    pane.showPinPad();
    ASSERT_NE(pane.pinPad(), nullptr);
    EXPECT_EQ(pane.passwordStrip(), nullptr);
    // The pad covers the whole area and leaves the list zero height.
    EXPECT_EQ(pane.layout(area).height(), 0);
    EXPECT_EQ(pane.pinPad()->geometry(), area);
    EXPECT_TRUE(pane.pinPad()->isVisible());

    pane.handlePinInput(QStringLiteral("4"));
    pane.handlePinInput(QStringLiteral("5"));
    pane.handlePinInput(QStringLiteral("unlock"));
    EXPECT_TRUE(waitUntil([this] { return !reports.isEmpty(); }));
    EXPECT_EQ(reports, QStringList{QStringLiteral("unlocked")});

    // A new pad starts with an empty entry; a reset is reported as such.
    QPointer<UnlockView> first(pane.pinPad());
    pane.showPinPad();
    // showPinPad replaces the old pad through deferred deletion; delivering DeferredDelete events
    // destroys it now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(pane.pinPad()->pinTextField()->text().isEmpty());
    pane.handlePinInput(QStringLiteral("4"));
    pane.handlePinInput(QStringLiteral("5"));
    // Sent straight to the pad rather than through the pane.
    pane.pinPad()->handleInput(QStringLiteral("reset pin"));
    EXPECT_TRUE(waitUntil([this] { return reports.size() == 2; }));
    EXPECT_EQ(reports.last(), QStringLiteral("reset"));
}

TEST_F(ProtectedPaneTest, PasswordStripTakesTheBottomOfTheList) {
    const QRect area(1, 60, 343, 539);
    pane.showPasswordStrip();
    ASSERT_NE(pane.passwordStrip(), nullptr);
    EXPECT_EQ(pane.pinPad(), nullptr);
    // The strip takes PasswordStripHeight off the bottom: with 50 the list keeps 489 px and the
    // strip starts at y 549.
    EXPECT_EQ(pane.layout(area), QRect(1, 60, 343, 539 - ProtectedPane::PasswordStripHeight));
    EXPECT_EQ(pane.passwordStrip()->geometry(), QRect(1, 599 - ProtectedPane::PasswordStripHeight, 343, 50));

    QTest::mouseClick(pane.passwordStrip()->butGenerate(), Qt::LeftButton);
    QTest::mouseClick(pane.passwordStrip()->butLock(), Qt::LeftButton);
    // Signals arrive in click order, the save first, then the lock.
    EXPECT_EQ(reports, (QStringList{QStringLiteral("saved 20"), QStringLiteral("lock")}));

    QPointer<PasswordGeneratorCell> strip(pane.passwordStrip());
    // clear() drops the pointer at once, while the widget itself is deleted later through the
    // event loop.
    pane.clear();
    EXPECT_EQ(pane.passwordStrip(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(strip.isNull());
    // With the strip gone, the list has the whole area again.
    EXPECT_EQ(pane.layout(area), area);
}

} // namespace
