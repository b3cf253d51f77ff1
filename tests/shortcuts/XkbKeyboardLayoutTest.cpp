/*
 * Checks the two-way table between virtual key codes and X11 key codes, then XkbKeyboardLayout
 * against the running X server. Layouts are switched with setxkbmap, and the test waits for the
 * layout object to pick up each change. Shortcut descriptions read the layout made current through
 * KeyboardLayout::setCurrent, so they change with the active layout, and dead keys show their
 * spacing characters. A guard object puts the US layout back when the layout test ends.
 */
#include "platform/x11/XkbKeyboardLayout.h"
#include "platform/x11/X11HotKeyServiceKeyMap.h"
#include "shortcuts/Shortcut.h"

#include "TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Runs setxkbmap synchronously; success means exit code 0.
bool setLayout(const QString& layout) {
    return QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layout}) == 0;
}

TEST(X11KeyMapTest, PhysicalKeyTable) {
    // Pairs of virtual key code and X11 key code, each checked in both directions.
    const std::pair<quint32, quint8> pairs[] = {
        {9, 55},   {10, 94}, {50, 49}, {36, 36}, {53, 9},   {123, 113}, {124, 114}, {125, 116}, {126, 111},
        {18, 10},  {19, 11}, {20, 12}, {21, 13}, {23, 14},  {22, 15},   {26, 16},   {28, 17},   {25, 18},
        {29, 19},  {0, 38},  {12, 24}, {49, 65}, {122, 67}, {96, 71},   {111, 96},  {105, 191}, {90, 198},
        {55, 133}, {58, 64}, {59, 37}, {56, 50}, {82, 90},  {76, 104},  {117, 119}, {115, 110},
    };
    for (const auto& [virtualKey, x11Key] : pairs) {
        EXPECT_EQ(X11HotKeyServiceKeyMap::x11KeyCode(virtualKey), x11Key) << virtualKey;
        EXPECT_EQ(X11HotKeyServiceKeyMap::virtualKeyCode(x11Key), virtualKey) << virtualKey;
    }
    // Codes missing from the table give an empty result.
    EXPECT_FALSE(X11HotKeyServiceKeyMap::x11KeyCode(63));
    EXPECT_FALSE(X11HotKeyServiceKeyMap::x11KeyCode(128));
    EXPECT_FALSE(X11HotKeyServiceKeyMap::virtualKeyCode(300));
}

// Puts the US layout back even when a check fails, for the tests that follow in the session.
struct RestoreUsLayout {
    ~RestoreUsLayout() { setLayout(QStringLiteral("us")); }
};

TEST(XkbKeyboardLayoutTest, ShowsWhatKeysTypeAndFollowsLayoutChanges) {
    // Declared first, so its destructor runs after every check, even when a failed ASSERT returns
    // early.
    const RestoreUsLayout restore;
    ASSERT_TRUE(setLayout(QStringLiteral("us")));
    auto layout = XkbKeyboardLayout::create();
    ASSERT_TRUE(layout);
    KeyboardLayout::setCurrent(layout.get());
    // displayString gives what the key types without modifiers, in lower case, while description
    // upper-cases it and prefixes modifier symbols.
    EXPECT_EQ(layout->displayString(9), QStringLiteral("v"));
    EXPECT_EQ(layout->displayString(18), QStringLiteral("1"));
    EXPECT_EQ(layout->displayString(56), QString()); // Shift types nothing displayable
    EXPECT_EQ(layout->displayString(63), QString()); // no physical key
    EXPECT_EQ(layout->virtualKeyCode(55), 9u);
    EXPECT_EQ(Shortcut(9, Shortcut::OptionFlag).description(), QStringLiteral("\u2325V"));
    EXPECT_EQ(Shortcut(50, 0).description(), QStringLiteral("`"));

    ASSERT_TRUE(setLayout(QStringLiteral("de")));
    // The layout object is polled until key 16 types z, since the change reaches it only after the
    // server reports it.
    EXPECT_TRUE(waitUntil([&layout] { return layout->displayString(16) == QStringLiteral("z"); }));
    EXPECT_EQ(Shortcut(16, 0).description(), QStringLiteral("Z"));
    // The German key left of 1 is a dead circumflex: it shows its spacing character.
    EXPECT_EQ(Shortcut(50, 0).description(), QStringLiteral("^"));
    EXPECT_EQ(Shortcut(41, 0).description(), QStringLiteral("\u00D6"));

    ASSERT_TRUE(setLayout(QStringLiteral("us")));
    EXPECT_TRUE(waitUntil([&layout] { return layout->displayString(16) == QStringLiteral("y"); }));
    // The current-layout pointer is cleared before the layout object it points to is destroyed at
    // the end of the scope.
    KeyboardLayout::setCurrent(nullptr);
}

TEST(XkbKeyboardLayoutTest, DeadKeySpacingCharacters) {
    // Dead-key keysyms map to the character they type on their own; a keysym that is not a dead
    // key gives an empty string.
    EXPECT_EQ(XkbKeyboardLayout::deadKeySpacingCharacter(0xfe52), QStringLiteral("^"));
    EXPECT_EQ(XkbKeyboardLayout::deadKeySpacingCharacter(0xfe50), QStringLiteral("`"));
    EXPECT_EQ(XkbKeyboardLayout::deadKeySpacingCharacter(0xfe51), QStringLiteral("\u00B4"));
    EXPECT_EQ(XkbKeyboardLayout::deadKeySpacingCharacter(0xfe53), QStringLiteral("~"));
    EXPECT_EQ(XkbKeyboardLayout::deadKeySpacingCharacter(0x0061), QString());
}

} // namespace
