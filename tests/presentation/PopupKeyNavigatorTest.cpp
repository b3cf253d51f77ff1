// The navigation keys of the open popup, worked out without widgets: for a state of the
// popup and a key, what the popup is asked to do and which row the keyboard highlights.
#include "presentation/logic/PopupKeyNavigator.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Records every report of the navigator as one line, in order.
struct Recorder {
    // The object under test; the constructor connects each of its signals to a lambda that appends
    // to calls.
    PopupKeyNavigator navigator;
    // One string per signal, in emission order, so an expected list reads like a script:
    // rowChosen(2) becomes "row 2" and highlightMoved(3, 2) becomes "highlight 3>2".
    QStringList calls;

    Recorder() {
        QObject::connect(&navigator, &PopupKeyNavigator::pinInput,
                         [this](const QString& title) { calls << QStringLiteral("pin ") + title; });
        QObject::connect(&navigator, &PopupKeyNavigator::rowChosen,
                         [this](int row) { calls << QStringLiteral("row %1").arg(row); });
        QObject::connect(&navigator, &PopupKeyNavigator::categoryChosen,
                         [this](int segment) { calls << QStringLiteral("category %1").arg(segment); });
        QObject::connect(&navigator, &PopupKeyNavigator::highlightMoved, [this](int from, int to) {
            calls << QStringLiteral("highlight %1>%2").arg(from).arg(to);
        });
        QObject::connect(&navigator, &PopupKeyNavigator::searchExtended,
                         [this](const QString& text) { calls << QStringLiteral("search+ ") + text; });
        QObject::connect(&navigator, &PopupKeyNavigator::searchShortened,
                         [this](const QString& text) { calls << QStringLiteral("search- ") + text; });
        QObject::connect(&navigator, &PopupKeyNavigator::closeRequested,
                         [this] { calls << QStringLiteral("close"); });
    }
};

// Builds the PopupKeyState a case hands to handleKey. locked defaults to true and search to empty,
// so state(4, 0) is locked segment 4 with no rows, which the table treats as PIN entry.
PopupKeyState state(int segment, int rows, bool locked = true, const QString& search = {}) {
    PopupKeyState s;
    s.segment = segment;
    s.rowCount = rows;
    s.locked = locked;
    s.searchText = search;
    return s;
}

// One table row: the state and starting highlighted row given to the navigator, the key pressed,
// and the reports and highlighted row expected afterwards.
struct Case {
    const char* name;
    PopupKeyState state;
    int rowBefore;
    Key key;
    QStringList calls;
    int rowAfter;
};

} // namespace

// The table pins these rules down. Digits 1 to 9 and zero (Key::number(10)) choose rows 0 to 9,
// except in locked segment 4, where they feed the PIN. Left and right cycle segments 0 to 4 with
// wrap-around. Up and down clamp to the rows present and report nothing when there are none.
// Delete reports nothing when the search is empty.
TEST(PopupKeyNavigatorTest, KeysTable) {
    const QString none;
    const Case cases[] = {
        {"digit chooses its row", state(0, 12), 0, Key::number(3), {"row 2"}, 0},
        {"zero chooses the tenth row", state(0, 12), 0, Key::number(10), {"row 9"}, 0},
        {"a digit past the list is still asked for; the missing row ignores it",
         state(0, 2),
         0,
         Key::number(5),
         {"row 4"},
         0},
        {"digit in the locked protected category goes into the PIN",
         state(4, 0),
         0,
         Key::number(7),
         {"pin 7"},
         0},
        {"zero in the PIN is 0", state(4, 0), 0, Key::number(10), {"pin 0"}, 0},
        {"unlocked protected category: digits choose rows",
         state(4, 3, false),
         0,
         Key::number(1),
         {"row 0"},
         0},
        {"locked, but another category: digits choose rows",
         state(2, 3, true),
         0,
         Key::number(1),
         {"row 0"},
         0},
        {"enter chooses the highlighted row", state(0, 12), 5, Key::enter(), {"row 5"}, 5},
        {"enter in the locked protected category submits the PIN",
         state(4, 0),
         3,
         Key::enter(),
         {"pin unlock"},
         3},
        {"left wraps from recent to protected", state(0, 5), 3, Key::left(), {"category 4"}, 0},
        {"left", state(3, 5), 2, Key::left(), {"category 2"}, 0},
        {"right wraps from protected to recent", state(4, 0), 0, Key::right(), {"category 0"}, 0},
        {"right", state(1, 0), 0, Key::right(), {"category 2"}, 0},
        {"up on row 0 keeps row 0 highlighted", state(0, 5), 0, Key::up(), {"highlight 0>0"}, 0},
        {"up", state(0, 5), 3, Key::up(), {"highlight 3>2"}, 2},
        {"down", state(0, 5), 3, Key::down(), {"highlight 3>4"}, 4},
        {"down on the last row keeps it", state(0, 5), 4, Key::down(), {"highlight 4>4"}, 4},
        {"up in an empty category does nothing", state(1, 0), 0, Key::up(), {}, 0},
        {"down in an empty category does nothing", state(1, 0), 0, Key::down(), {}, 0},
        {"a letter opens the search", state(0, 5), 0, Key::letter(QStringLiteral("a")), {"search+ a"}, 0},
        {"a letter extends the search",
         state(0, 5, true, QStringLiteral("ab")),
         0,
         Key::letter(QStringLiteral("c")),
         {"search+ abc"},
         0},
        {"delete with no search does nothing", state(0, 5), 0, Key::delete_(), {}, 0},
        {"delete shortens the search",
         state(0, 5, true, QStringLiteral("abc")),
         0,
         Key::delete_(),
         {"search- ab"},
         0},
        {"deleting the last character empties it",
         state(0, 5, true, QStringLiteral("a")),
         0,
         Key::delete_(),
         {"search- "},
         0},
        {"escape closes", state(0, 5), 2, Key::escape(), {"close"}, 2},
    };
    // Each case gets a fresh Recorder, so neither reports nor the highlighted row carry over into
    // the next case.
    for (const Case& c : cases) {
        Recorder recorder;
        // The starting highlight is set directly because enter and up/down depend on it; rowBefore
        // 5 with enter reports "row 5".
        recorder.navigator.setVirtualRow(c.rowBefore);
        recorder.navigator.handleKey(c.key, c.state);
        EXPECT_EQ(recorder.calls, c.calls) << c.name;
        // The row is checked as well as the reports because left and right reset it to 0 without
        // emitting highlightMoved, as the cases with rowBefore 3 and rowAfter 0 show.
        EXPECT_EQ(recorder.navigator.virtualRow(), c.rowAfter) << c.name;
    }
}

// keyForTypedKey is static: it turns a Qt key code, modifiers and event text into a navigator Key,
// or nullopt when none applies, depending on the navigation and digits flags.
TEST(PopupKeyNavigatorTest, KeysTypedIntoThePopup) {
    struct Typed {
        const char* name;
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        QString text;
        // Whether arrows and return are translated; with this off they give nullopt.
        bool navigation;
        // A digit becomes Key::number only when this and navigation are both true; otherwise it is
        // searched as a letter.
        bool digits;
        std::optional<Key> key;
    };
    const Qt::KeyboardModifiers plain = Qt::NoModifier;
    // Escape and backspace map whatever the flags. Control or Alt, no text, or tab give nullopt
    // even with both flags on. Shift still types, so A reaches the search as a capital.
    const Typed cases[] = {
        {"escape always closes", Qt::Key_Escape, plain, QStringLiteral("\x1b"), false, false, Key::escape()},
        {"backspace always edits the search", Qt::Key_Backspace, plain, QStringLiteral("\b"), false, false,
         Key::delete_()},
        {"arrows with navigation on", Qt::Key_Left, plain, {}, true, false, Key::left()},
        {"", Qt::Key_Right, plain, {}, true, false, Key::right()},
        {"", Qt::Key_Up, plain, {}, true, false, Key::up()},
        {"", Qt::Key_Down, plain, {}, true, false, Key::down()},
        {"arrows with navigation off stay with the popup",
         Qt::Key_Down,
         plain,
         {},
         false,
         false,
         std::nullopt},
        {"return", Qt::Key_Return, plain, QStringLiteral("\r"), true, false, Key::enter()},
        {"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"), true, false, Key::enter()},
        {"return with navigation off", Qt::Key_Return, plain, QStringLiteral("\r"), false, false,
         std::nullopt},
        {"a digit with digits taken", Qt::Key_3, plain, QStringLiteral("3"), true, true, Key::number(3)},
        {"zero is the tenth row", Qt::Key_0, plain, QStringLiteral("0"), true, true, Key::number(10)},
        {"a digit without trust searches", Qt::Key_3, plain, QStringLiteral("3"), true, false,
         Key::letter(QStringLiteral("3"))},
        {"a digit with navigation off searches", Qt::Key_3, plain, QStringLiteral("3"), false, true,
         Key::letter(QStringLiteral("3"))},
        {"a letter searches", Qt::Key_A, plain, QStringLiteral("a"), false, false,
         Key::letter(QStringLiteral("a"))},
        {"shift is still typing", Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"), false, false,
         Key::letter(QStringLiteral("A"))},
        {"control combinations are not typing", Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"), true,
         true, std::nullopt},
        {"alt combinations are not typing", Qt::Key_V, Qt::AltModifier, QStringLiteral("v"), true, true,
         std::nullopt},
        {"keys without text", Qt::Key_F5, plain, {}, true, true, std::nullopt},
        {"tab is not printable", Qt::Key_Tab, plain, QStringLiteral("\t"), true, true, std::nullopt},
    };
    for (const Typed& c : cases) {
        // The key code follows the name so the arrow rows sharing one empty name can be told apart
        // on failure.
        EXPECT_EQ(PopupKeyNavigator::keyForTypedKey(c.qtKey, c.modifiers, c.text, c.navigation, c.digits),
                  c.key)
            << c.name << " " << c.qtKey;
    }
}
