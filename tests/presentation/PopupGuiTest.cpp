// The popup on a real X server: its look in each state (screenshots for people to check),
// the rows, the keys of keyboard navigation, the list's recycling and the window's placement.
#include "PresentationFixture.h"

#include "paste/Key.h"
#include "presentation/BorderlessWindow.h"
#include "presentation/CategorySegmentedControl.h"
#include "presentation/ClipboardCell.h"
#include "presentation/ClipboardsTableView.h"
#include "presentation/ClipboardsViewController.h"
#include "presentation/ClipboardsWindowController.h"
#include "presentation/TextScrollView.h"
#include "presentation/TextView.h"
#include "presentation/logic/ClipboardsPresenter.h"
#include "protection/ui/PasswordGeneratorCell.h"
#include "protection/ui/ProtectedPane.h"
#include "protection/ui/UnlockView.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

// Uses ZERAZ_TEST_OUTPUT_DIR, or test-output under ZERAZ_BINARY_DIR when that is unset, and
// creates the directory on every call so the save cannot fail for a missing folder.
QString outputDir() {
    QString dir = qEnvironmentVariable("ZERAZ_TEST_OUTPUT_DIR");
    if (dir.isEmpty()) {
        dir = qEnvironmentVariable("ZERAZ_BINARY_DIR") + QStringLiteral("/test-output");
    }
    QDir().mkpath(dir);
    return dir;
}

class PopupGuiTest : public PresentationFixture {
protected:
    void SetUp() override {
        PresentationFixture::SetUp();
        // Navigation on makes rows carry digit numbers and lets the key tests drive the list.
        setSetting(UserPreferences::enableKeyboardNavigation, true);
    }
    void TearDown() override {
        // The controller goes before the fixture, and the event pass lets its deferred deletions
        // run while the fixture's services are still alive.
        m_controller.reset();
        processEventsFor(20); // deferred deletions
        PresentationFixture::TearDown();
    }

    // Opens the popup (uncached) and waits for its first list.
    ClipboardsViewController* open(int height = 700) {
        // Each call builds a new controller, places the window at (40, 10) with PopupWidth and the
        // given height, shows it, then waits for either the table or, when protected is locked,
        // the unlock view.
        makeController();
        m_controller->window()->setGeometry(40, 10, ClipboardsWindowController::PopupWidth, height);
        m_controller->showWindow();
        view()->tableView(); // may still be null: the first list is built from the event loop
        EXPECT_TRUE(
            waitUntil([this] { return view()->tableView() != nullptr || view()->unlockView() != nullptr; }));
        // A further 50 ms of events lets layout and the first rows settle before the test reads
        // them.
        processEventsFor(50);
        return view();
    }

    // A popup whose requests the fake application counts.
    void makeController() {
        // Counters on the fake shell stand in for the application, so tests check hide, settings
        // and sync requests by count.
        m_controller = std::make_unique<ClipboardsWindowController>(services());
        ClipboardsViewController* list = view();
        QObject::connect(list, &ClipboardsViewController::hideRequested, [this] { ++m_shell.hideCount; });
        QObject::connect(list, &ClipboardsViewController::settingsRequested,
                         [this] { ++m_shell.settingsCount; });
        QObject::connect(list, &ClipboardsViewController::syncRequested, [this] { ++m_shell.syncCount; });
        QObject::connect(list, &ClipboardsViewController::synchronisedCategoryChosen,
                         [this] { ++m_shell.syncIfNeededCount; });
    }

    ClipboardsViewController* view() { return m_controller->contentViewController(); }
    ClipboardsTableView* table() { return view()->tableView(); }
    // Null when there is no table (the unlock view is showing) or when the row has no widget
    // because it is scrolled out.
    ClipboardCell* row(int r) { return table() ? table()->viewAtRow(r) : nullptr; }

    void screenshot(const QString& name) {
        processEventsFor(250); // slides and repaints
        const QPixmap shot = m_controller->window()->grab();
        // The same run at twice the scale (QT_SCALE_FACTOR=2) keeps its own files.
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
        const QString suffix = scale.isEmpty() || scale == QStringLiteral("1")
                                   ? QString()
                                   : QStringLiteral("@") + scale + QStringLiteral("x");
        ASSERT_TRUE(
            shot.save(outputDir() + QStringLiteral("/popup-") + name + suffix + QStringLiteral(".png")));
    }

    void selectCategory(int segment) {
        // The segment is set and the handler called directly, as a click on the control would do.
        view()->kindSegmentedControl()->setSelectedSegment(segment);
        view()->handleKindSegmentedControl();
        processEventsFor(30);
    }

    void fillSample() {
        // Entries are added oldest first, so "Copied just now" becomes row 0. Recent and url
        // entries together show eight rows, and each other kind gets one entry for its category
        // picture.
        add(QStringLiteral("Meeting notes: move the release to Thursday and tell the design team."));
        add(QStringLiteral("git log --oneline --graph --decorate --all"), CClipboardItemKind::recent);
        add(QStringLiteral("https://www.qt.io/blog"), CClipboardItemKind::url);
        add(QStringLiteral("Rich text from a word processor"), CClipboardItemKind::recent,
            QStringLiteral(
                "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}{\\colortbl;\\red200\\green40\\blue40;}"
                "\\f0\\fs26 Rich {\\b bold} and {\\i italic} with {\\cf1 colour}\\par second line}"));
        add(QStringLiteral(
            "A long paragraph that wraps over several lines so that the row has to cut it off at "
            "its bottom edge instead of growing: rows are all eighty pixels high, whatever they "
            "hold, and the list never measures them."));
        add(QStringLiteral("café crème ✓ 日本語"));
        add(QStringLiteral("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIGq user@host"), CClipboardItemKind::snippet);
        add(QStringLiteral("mobile note from the phone"), CClipboardItemKind::mobile);
        add(QStringLiteral("correct horse battery staple"), CClipboardItemKind::protected_);
        add(QStringLiteral("Copied just now"));
    }

    std::unique_ptr<ClipboardsWindowController> m_controller;
};

TEST_F(PopupGuiTest, ScreenshotsOfEveryState) {
    // The first open has no entries, so the empty-list text shows.
    open();
    EXPECT_TRUE(view()->noItemsTextField()->isVisible());
    EXPECT_EQ(view()->noItemsTextField()->text(), ClipboardsViewController::NoItemsText);
    screenshot(QStringLiteral("empty"));

    fillSample();
    // The controller is rebuilt after filling, so the new popup loads the sample rows.
    m_controller.reset();
    open();
    EXPECT_FALSE(view()->noItemsTextField()->isVisible());
    screenshot(QStringLiteral("entries"));

    // Hovering swaps the row's number for its button stack.
    row(1)->mouseEntered();
    EXPECT_TRUE(row(1)->butStackView()->isVisible());
    EXPECT_FALSE(row(1)->indexTextField()->isVisible());
    screenshot(QStringLiteral("hovered-row"));
    row(1)->mouseExited();

    // Letters typed at the list open the search field; "ric" matches only the rich-text entry.
    view()->handleKey(Key::letter(QStringLiteral("r")));
    view()->handleKey(Key::letter(QStringLiteral("i")));
    view()->handleKey(Key::letter(QStringLiteral("c")));
    EXPECT_TRUE(view()->searchTextField()->isVisible());
    EXPECT_EQ(table()->numberOfRows(), 1);
    screenshot(QStringLiteral("search"));
    view()->searchFor(QStringLiteral("nothing like this"));
    // A search with no match shows a different empty text from an empty category.
    EXPECT_EQ(view()->noItemsTextField()->text(), ClipboardsViewController::NoSearchResultText);
    EXPECT_TRUE(view()->noItemsTextField()->isVisible());
    screenshot(QStringLiteral("search-empty"));
    view()->handleHideSearch();

    // Segments 0 to 4 are recent, links, snippets, mobile and protected. Protected is locked, so
    // the unlock view replaces the table.
    const char* names[] = {"recent", "links", "snippets", "mobile", "protected-locked"};
    for (int segment = 0; segment < 5; ++segment) {
        selectCategory(segment);
        screenshot(QStringLiteral("category-") + QString::fromLatin1(names[segment]));
    }
    ASSERT_NE(view()->unlockView(), nullptr);
    EXPECT_EQ(view()->tableView(), nullptr);

    // Unlocking and reselecting protected shows the password strip at its fixed height above a
    // table with the one protected entry.
    m_shell.setIsProtected(false);
    selectCategory(4);
    ASSERT_NE(view()->passwordGeneratorCell(), nullptr);
    EXPECT_EQ(view()->passwordGeneratorCell()->height(), ProtectedPane::PasswordStripHeight);
    EXPECT_EQ(table()->numberOfRows(), 1);
    screenshot(QStringLiteral("category-protected-unlocked"));
}

TEST_F(PopupGuiTest, RowsShowNumbersTextAndButtons) {
    fillSample();
    open();
    ASSERT_NE(row(0), nullptr);
    // Row 0 is the newest entry and, with navigation on, carries number 1.
    EXPECT_EQ(row(0)->indexTextField()->text(), QStringLiteral("1"));
    EXPECT_EQ(row(0)->contentTextView()->plainText(), QStringLiteral("Copied just now"));
    const int richRow = 3; // newest first, recent and links only: the RTF entry is the fourth
    EXPECT_TRUE(row(richRow)->contentTextView()->isRichText());
    EXPECT_TRUE(
        row(richRow)->contentTextView()->plainText().startsWith(QStringLiteral("Rich bold and italic")));
    EXPECT_EQ(row(richRow)->indexTextField()->text(), QStringLiteral("4"));
    EXPECT_FALSE(row(0)->contentTextView()->isRichText());
    // The card and the text move right to make room for the number.
    EXPECT_DOUBLE_EQ(row(0)->backgroundRect().x(),
                     ClipboardCell::kHorizontalPadding + ClipboardCell::kLeftHoverPadding);
}

TEST_F(PopupGuiTest, ClicksOnButtonsNeverChooseTheRow) {
    add(QStringLiteral("older"));
    add(QStringLiteral("newer"));
    open();
    // The hover shows the buttons, so the remove button can be clicked.
    row(0)->mouseEntered();
    QTest::mouseClick(row(0)->butRemove(), Qt::LeftButton);
    processEventsFor(250);
    // Clicking remove deletes "newer" without pasting or hiding, so "older" is now row 0.
    EXPECT_EQ(table()->numberOfRows(), 1);
    EXPECT_EQ(m_shell.hideCount, 0);
    EXPECT_FALSE(m_pasteboard.plainText().has_value());

    // A click on the text chooses the row: pasted, and the popup closes.
    QTest::mouseClick(row(0)->contentScrollView(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(m_pasteboard.plainText(), QStringLiteral("older"));
    EXPECT_EQ(m_shell.hideCount, 1);
}

TEST_F(PopupGuiTest, TheWheelOverARowScrollsTheList) {
    for (int i = 0; i < 40; ++i) {
        add(QStringLiteral("entry %1 with\nseveral\nlines\nof\ntext\nthat\noverflow").arg(i));
    }
    open();
    // A real wheel turn of the X server's pointer over the second row's text.
    QWidget* text = row(1)->contentScrollView();
    const QPoint target = text->mapToGlobal(QPoint(30, 20));
    QCursor::setPos(target);
    processEventsFor(100);
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("5")}),
              0);
    // Even with the wheel over the text, the list's scroll bar must move within three seconds.
    EXPECT_TRUE(waitUntil([this] { return table()->verticalScrollBar()->value() > 0; }, 3000));
}

TEST_F(PopupGuiTest, OnlyVisibleRowsExistAsWidgets) {
    for (int i = 0; i < 500; ++i) {
        add(QStringLiteral("entry %1").arg(i));
    }
    open(700);
    // With 80-pixel rows, a 700-pixel popup needs at most 700 / 80 + 2 = 10 row widgets.
    const int visible = 700 / 80 + 2;
    EXPECT_EQ(table()->numberOfRows(), 500);
    EXPECT_LE(int(table()->visibleViews().size()), visible);
    for (int step = 0; step < 50; ++step) {
        // Fifty jumps of 777 pixels, then one to the end, exercise the recycling of row widgets.
        table()->verticalScrollBar()->setValue(table()->verticalScrollBar()->value() + 777);
    }
    table()->verticalScrollBar()->setValue(table()->verticalScrollBar()->maximum());
    processEventsFor(20);
    // After scrolling, the viewport still holds at most visible + 2 = 12 cells.
    EXPECT_LE(int(table()->viewport()->findChildren<ClipboardCell*>().size()), visible + 2);
    EXPECT_NE(row(499), nullptr);
    // The list is newest first, so the last row, 499, shows the oldest entry, "entry 0", and row 0
    // has no widget.
    EXPECT_EQ(row(499)->contentTextView()->plainText(), QStringLiteral("entry 0"));
    EXPECT_EQ(row(0), nullptr);
}

TEST_F(PopupGuiTest, ChangesWhileOpenUpdateTheRows) {
    open();
    // The first entry of an empty list does not fit the list: it reloads instead.
    copy(QStringLiteral("first"));
    // The first entry into an empty list reloads instead of inserting, as the log shows.
    EXPECT_TRUE(m_env.logged(QStringLiteral("Not enough rows in tableview 0 0")));
    EXPECT_EQ(table()->numberOfRows(), 1);
    EXPECT_FALSE(view()->noItemsTextField()->isVisible());

    // The second copy is inserted at the top, so "first" moves to index 1: y 80, number 2.
    copy(QStringLiteral("second"));
    processEventsFor(250);
    ASSERT_EQ(table()->numberOfRows(), 2);
    EXPECT_EQ(row(0)->contentTextView()->plainText(), QStringLiteral("second"));
    EXPECT_EQ(row(1)->contentTextView()->plainText(), QStringLiteral("first"));
    EXPECT_EQ(row(1)->indexTextField()->text(), QStringLiteral("2"));
    EXPECT_EQ(row(1)->rowIndex, 1);
    EXPECT_EQ(row(1)->y(), 80);

    // Deleting row 0 twice empties the list, and the empty-list text returns.
    view()->presenter()->deleteClipboard(0);
    view()->presenter()->deleteClipboard(0);
    processEventsFor(250);
    EXPECT_EQ(table()->numberOfRows(), 0);
    EXPECT_TRUE(view()->noItemsTextField()->isVisible());
}

TEST_F(PopupGuiTest, KeyboardNavigationTable) {
    for (int i = 1; i <= 12; ++i) {
        add(QStringLiteral("entry %1").arg(i));
    }
    // A height of 1000 puts widgets on all twelve rows.
    open(1000); // all twelve rows on screen
    // Newest first: row r shows "entry (12 - r)".
    const auto pasted = [this] {
        return m_pasteboard.plainText().value_or(QString());
    };

    // Up on the first row stays there and highlights it; each down moves the highlight
    // (mouseInside) one row. Enter pastes row 2, "entry 10", and hides the popup.
    view()->handleKey(Key::up()); // up on row 0 keeps row 0, highlighted
    EXPECT_EQ(view()->virtualRow(), 0);
    EXPECT_TRUE(row(0)->mouseInside);
    view()->handleKey(Key::down());
    view()->handleKey(Key::down());
    EXPECT_EQ(view()->virtualRow(), 2);
    EXPECT_FALSE(row(0)->mouseInside);
    EXPECT_FALSE(row(1)->mouseInside);
    EXPECT_TRUE(row(2)->mouseInside);
    view()->handleKey(Key::enter());
    EXPECT_EQ(pasted(), QStringLiteral("entry 10"));
    EXPECT_EQ(m_shell.hideCount, 1);
    processEventsFor(250);

    // Pasting moved entry 10 to the top, so key 3 picks row 2, now entry 11. Then key 10 picks row
    // 9 of 11, 10, 12, 9, 8, 7, 6, 5, 4, 3, which is entry 3. Each paste by digit also hides.
    view()->handleKey(Key::number(3));
    EXPECT_EQ(pasted(), QStringLiteral("entry 11")); // the list changed: entry 10 is on top now
    view()->handleKey(Key::number(10));
    EXPECT_EQ(pasted(), QStringLiteral("entry 3"));

    for (int i = 0; i < 30; ++i) {
        view()->handleKey(Key::down());
    }
    EXPECT_EQ(view()->virtualRow(), 11); // down on the last row keeps it
    EXPECT_TRUE(row(11)->mouseInside);

    // Right and left move between segments and wrap at both ends. Links is empty, so down and
    // digits do nothing there.
    view()->handleKey(Key::right()); // to links: empty
    EXPECT_EQ(view()->kindSegmentedControl()->selectedSegment(), 1);
    EXPECT_EQ(view()->virtualRow(), 0);
    view()->handleKey(Key::down()); // nothing in an empty category
    EXPECT_EQ(view()->virtualRow(), 0);
    const QString before = pasted();
    view()->handleKey(Key::number(1)); // a digit beyond the list does nothing
    EXPECT_EQ(pasted(), before);

    view()->handleKey(Key::left());
    view()->handleKey(Key::left()); // from recent round to protected
    EXPECT_EQ(view()->kindSegmentedControl()->selectedSegment(), 4);
    ASSERT_NE(view()->unlockView(), nullptr);
    // On the unlock view, digits go to the PIN, and enter submits it instead of choosing a row.
    view()->handleKey(Key::number(10));
    view()->handleKey(Key::number(7));
    EXPECT_EQ(view()->unlockView()->pinTextField()->text().size(), 2); // digits go into the PIN
    view()->handleKey(Key::enter());                                   // submits the PIN, chooses no row
    EXPECT_EQ(pasted(), before);
    view()->handleKey(Key::right());
    EXPECT_EQ(view()->kindSegmentedControl()->selectedSegment(), 0);

    // Delete with no search open does nothing. Typed digit letters open a search: "11" matches one
    // entry; after one delete, "1" matches 1, 10, 11 and 12. Deleting the last character closes
    // the search and shows all twelve rows again.
    view()->handleKey(Key::delete_()); // nothing to delete
    EXPECT_FALSE(view()->searchTextField()->isVisible());
    view()->handleKey(Key::letter(QStringLiteral("1")));
    view()->handleKey(Key::letter(QStringLiteral("1")));
    EXPECT_EQ(view()->searchTextField()->text(), QStringLiteral("11"));
    EXPECT_EQ(table()->numberOfRows(), 1);
    view()->handleKey(Key::delete_());
    EXPECT_EQ(view()->searchTextField()->text(), QStringLiteral("1"));
    EXPECT_EQ(table()->numberOfRows(), 4); // 1, 10, 11, 12
    view()->handleKey(Key::delete_());     // the last character: back to the whole category
    EXPECT_FALSE(view()->searchTextField()->isVisible());
    EXPECT_EQ(table()->numberOfRows(), 12);

    // Escape hides as well, making four hides: enter, keys 3 and 10, and escape.
    view()->handleKey(Key::escape());
    EXPECT_EQ(m_shell.hideCount, 4);
}

// While protected is locked, a search replaces the unlock view and leaves protected entries out;
// after unlocking, the same search includes them.
TEST_F(PopupGuiTest, SearchWhileProtectedIsLockedLeavesProtectedEntriesOut) {
    add(QStringLiteral("token visible"));
    add(QStringLiteral("token secret"), CClipboardItemKind::protected_);
    open();
    selectCategory(4);
    ASSERT_NE(view()->unlockView(), nullptr);
    view()->searchFor(QStringLiteral("token"));
    EXPECT_EQ(view()->unlockView(), nullptr); // the search replaces the PIN pad
    ASSERT_EQ(table()->numberOfRows(), 1);
    EXPECT_EQ(row(0)->contentTextView()->plainText(), QStringLiteral("token visible"));

    m_shell.setIsProtected(false);
    view()->searchFor(QStringLiteral("token"));
    EXPECT_EQ(table()->numberOfRows(), 2);
}

// The sync button shows only for links, snippets and mobile with cloud on. Starting progress hides
// it, and stopping progress applies the same rule again, so recent stays without it.
TEST_F(PopupGuiTest, SyncButtonOnlyForSynchronisedCategoriesWithCloudOn) {
    setSetting(UserPreferences::icloud, true);
    open();
    struct Case {
        bool cloud;
        int segment;
        bool shown;
    };
    for (const Case c : {Case{true, 0, false}, Case{true, 1, true}, Case{true, 2, true}, Case{true, 3, true},
                         Case{false, 2, false}}) {
        setSetting(UserPreferences::icloud, c.cloud);
        selectCategory(c.segment);
        EXPECT_EQ(view()->butSync()->isVisible(), c.shown) << c.cloud << c.segment;
    }
    setSetting(UserPreferences::icloud, true);
    selectCategory(2);
    view()->startProgress();
    EXPECT_FALSE(view()->butSync()->isVisible());
    view()->stopProgress();
    EXPECT_TRUE(view()->butSync()->isVisible());
    selectCategory(0);
    view()->startProgress();
    view()->stopProgress();
    EXPECT_FALSE(view()->butSync()->isVisible()); // the rule holds after a cloud call too
}

// The chosen segment is kept when the controller is released and read back by the next one, which
// also gives the presenter the matching kind: segment 2 is snippet.
TEST_F(PopupGuiTest, TheLastChosenCategoryComesBack) {
    open();
    selectCategory(2);
    m_controller.reset();
    EXPECT_TRUE(m_env.logged(QStringLiteral("Release clipboards")));
    open();
    EXPECT_EQ(view()->kindSegmentedControl()->selectedSegment(), 2);
    EXPECT_EQ(view()->presenter()->kind(), CClipboardItemKind::snippet);
}

// The 345-pixel window opens at the pointer's x, pulled left to end at the screen's right edge. A
// pointer at right() - 5 gives x = right() + 1 - 345. The window sits 50 pixels below the screen's
// top and is the screen height minus 100 tall. Each placement stores its x as mouseX.
TEST_F(PopupGuiTest, ThePopupOpensAtThePointerWithinTheScreen) {
    makeController();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect frame = screen->geometry();
    m_controller->screen = screen;
    struct Case {
        int pointerX;
        int expectedX;
    };
    for (const Case c : {Case{0, 0}, Case{300, 300}, Case{frame.right() - 5, frame.right() + 1 - 345}}) {
        QCursor::setPos(screen, c.pointerX, 300);
        processEventsFor(30);
        m_controller->placeWindowAtMouse();
        const QRect placed = m_controller->window()->geometry();
        EXPECT_EQ(placed.x(), c.expectedX);
        EXPECT_EQ(placed.y(), frame.y() + 50);
        EXPECT_EQ(placed.width(), 345);
        EXPECT_EQ(placed.height(), frame.height() - 100);
        EXPECT_DOUBLE_EQ(AppStatusStore().getNumber(AppStatus::mouseX), double(c.expectedX));
    }
    // The window is frameless and stays above other windows.
    const Qt::WindowFlags flags = m_controller->window()->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
}

} // namespace
