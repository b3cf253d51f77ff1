/*
 * Checks ShortcutMenuCheck::isShortcutTakenInMenu, which reports whether a shortcut clashes with a
 * menu item, searching nested submenus and filling an explanation that names the item. A clash
 * comes either from the item's "keyEquivalent" and "keyEquivalentModifierMask" properties or from
 * its Qt shortcut. The fixture makes an in-memory keyboard layout current for each test so key
 * codes can be compared with equivalent characters. The last test installs a menu into a
 * ShortcutValidator and checks that the validator then reports the menu's clashes.
 */
#include "shortcuts/ui/ShortcutMenuCheck.h"
#include "shortcuts/binding/ShortcutValidator.h"

#include "platform/inmemory/InMemoryKeyboardLayout.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

constexpr quint64 shift = Shortcut::ShiftFlag;
constexpr quint64 control = Shortcut::ControlFlag;
constexpr quint64 command = Shortcut::CommandFlag;

struct MenuCheckTest : ::testing::Test {
    InMemoryKeyboardLayout layout;
    QMenu menu;
    void SetUp() override { KeyboardLayout::setCurrent(&layout); }
    void TearDown() override { KeyboardLayout::setCurrent(nullptr); }

    // Adds an item whose key equivalent is kept as dynamic properties, with the modifier mask
    // stored as a qulonglong.
    QAction* itemWithEquivalent(QMenu& parent, const QString& title, const QString& equivalent,
                                quint64 mask) {
        QAction* action = parent.addAction(title);
        action->setProperty("keyEquivalent", equivalent);
        action->setProperty("keyEquivalentModifierMask", QVariant::fromValue<qulonglong>(mask));
        return action;
    }
};

TEST_F(MenuCheckTest, UpperCaseKeyEquivalentMeansShift) {
    itemWithEquivalent(menu, QStringLiteral("Quit"), QStringLiteral("Q"), command);
    QString explanation;
    // An upper-case "Q" with command clashes with key 12 plus shift and command, and the
    // explanation quotes the item title in curly quotes.
    EXPECT_TRUE(ShortcutMenuCheck::isShortcutTakenInMenu(Shortcut(12, shift | command), &menu, &explanation));
    EXPECT_EQ(
        explanation,
        QStringLiteral(
            "This shortcut cannot be used because it is already used by the menu item \u2018Quit\u2019."));
    // Without shift, the same key and command do not match the upper-case equivalent.
    EXPECT_FALSE(ShortcutMenuCheck::isShortcutTakenInMenu(Shortcut(12, command), &menu, nullptr));
}

TEST_F(MenuCheckTest, DeepSubmenuItemIsReportedByItsTitle) {
    itemWithEquivalent(menu, QStringLiteral("Open"), QStringLiteral("o"), command);
    QMenu* file = menu.addMenu(QStringLiteral("File"));
    QMenu* recent = file->addMenu(QStringLiteral("Recent"));
    // The item is two submenu levels down, and its "&" mnemonic marker is dropped from the title
    // in the explanation.
    itemWithEquivalent(*recent, QStringLiteral("Clear &Menu"), QStringLiteral("k"), control | command);
    QString explanation;
    EXPECT_TRUE(
        ShortcutMenuCheck::isShortcutTakenInMenu(Shortcut(40, control | command), &menu, &explanation));
    EXPECT_TRUE(explanation.contains(QStringLiteral("\u2018Clear Menu\u2019")));
    // Command alone does not match the item that needs control and command, and the top-level "o"
    // item is for a different key.
    EXPECT_FALSE(ShortcutMenuCheck::isShortcutTakenInMenu(Shortcut(40, command), &menu, &explanation));
}

TEST_F(MenuCheckTest, QtShortcutsOfActionsCountToo) {
    QAction* preferences = menu.addAction(QStringLiteral("Preferences"));
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QAction* search = menu.addAction(QStringLiteral("Search"));
    search->setShortcut(QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_F));
    QAction* help = menu.addAction(QStringLiteral("Help"));
    help->setShortcut(QKeySequence(Qt::Key_F5));
    // The Qt CTRL modifier counts as control here, so key 43 with control matches Ctrl+Comma.
    EXPECT_TRUE(ShortcutMenuCheck::isShortcutTakenInMenu(Shortcut(43, control), &menu, nullptr));
    // Qt META with SHIFT counts as shift and command for key 3, and without shift there is no
    // clash.
    EXPECT_TRUE(ShortcutMenuCheck::isShortcutTakenInMenu(Shortcut(3, shift | command), &menu, nullptr));
    EXPECT_FALSE(ShortcutMenuCheck::isShortcutTakenInMenu(Shortcut(3, command), &menu, nullptr));
    // A bare F5 shortcut matches the function key code 96 with no modifiers.
    EXPECT_TRUE(ShortcutMenuCheck::isShortcutTakenInMenu(Shortcut(96, 0), &menu, nullptr));
    EXPECT_FALSE(ShortcutMenuCheck::isShortcutTakenInMenu(Shortcut(9, Shortcut::OptionFlag), &menu, nullptr));
}

TEST_F(MenuCheckTest, ValidatorChecksTheInstalledMainMenu) {
    ShortcutValidator validator;
    itemWithEquivalent(menu, QStringLiteral("Quit"), QStringLiteral("q"), control);
    // After installation, the validator's system check consults this menu and passes the item's
    // title back through the explanation.
    ShortcutMenuCheck::installMainMenu(validator, &menu);
    QString explanation;
    EXPECT_TRUE(validator.isShortcutAlreadyTakenBySystem(Shortcut(12, control), &explanation));
    EXPECT_TRUE(explanation.contains(QStringLiteral("Quit")));
    EXPECT_FALSE(validator.isShortcutAlreadyTakenBySystem(Shortcut(13, control), &explanation));
}

} // namespace
