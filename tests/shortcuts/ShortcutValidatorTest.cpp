/*
 * Checks ShortcutValidator against a table of key codes and modifier flags. The table is run
 * twice: once with the default rules and once after allowing any Option combination. The tests
 * then check the shared instance and the two ways a combination counts as taken, a main-menu check
 * callback and a provider of system hot keys. SetUp makes an in-memory keyboard layout current and
 * TearDown removes it. The static menu-item helpers come last: an upper-case key equivalent
 * implies Shift, and the explanation text has a fixed form.
 */
#include "shortcuts/binding/ShortcutValidator.h"

#include "platform/inmemory/InMemoryKeyboardLayout.h"

#include <gtest/gtest.h>

namespace {

// Short aliases for the modifier bits, so the case table can combine them with |.
constexpr quint64 shift = Shortcut::ShiftFlag;
constexpr quint64 control = Shortcut::ControlFlag;
constexpr quint64 option = Shortcut::OptionFlag;
constexpr quint64 command = Shortcut::CommandFlag;

struct ValidatorTest : ::testing::Test {
    InMemoryKeyboardLayout layout;
    ShortcutValidator validator;
    // The fixture's layout is made current for each test and unset in TearDown, because the global
    // pointer would otherwise outlive the layout member it points to.
    void SetUp() override { KeyboardLayout::setCurrent(&layout); }
    void TearDown() override { KeyboardLayout::setCurrent(nullptr); }
};

TEST_F(ValidatorTest, ValidityRules) {
    // One row per combination: valid is the expected result under the default rules, and
    // validWithAnyOption is the result after setAllowAnyShortcutWithOptionModifier(true).
    struct Case {
        quint64 keyCode;
        quint64 flags;
        bool valid;
        bool validWithAnyOption;
    };
    // The rows spell out the rules. The function-key rows pass with no modifier. A plain letter
    // needs Control or Command, and Shift alone is not enough. Option with V fails by default but
    // passes once any Option combination is allowed, while Option with Space or Escape passes
    // either way.
    const Case cases[] = {
        {96, 0, true, true},      // F5 alone
        {90, shift, true, true},  // F20
        {64, 0, true, true},      // F17
        {9, 0, false, false},     // V alone
        {9, shift, false, false}, // Shift is never enough
        {9, control, true, true},
        {9, command, true, true},
        {9, shift | command, true, true},
        {9, option, false, true},
        {9, option | shift, false, true},
        {49, option, true, true}, // Option+Space
        {53, option, true, true}, // Option+Escape
        {53, option | shift, true, true},
        {49, shift, false, false},
    };
    for (const Case& c : cases) {
        // Key code and flags go into the failure message so a failing row can be found.
        EXPECT_EQ(validator.isShortcutValid(Shortcut(c.keyCode, c.flags)), c.valid)
            << c.keyCode << "/" << c.flags;
    }
    // The flag stays on for the rest of this test, so the second pass reruns the same rows. Only
    // the Option rows with V differ between the two columns, so they are what test the flag.
    validator.setAllowAnyShortcutWithOptionModifier(true);
    for (const Case& c : cases) {
        EXPECT_EQ(validator.isShortcutValid(Shortcut(c.keyCode, c.flags)), c.validWithAnyOption) << c.keyCode;
    }
}

TEST_F(ValidatorTest, SharedValidatorIsOneObject) {
    // Two calls must give the same address, and the shared validator starts with the Option
    // allowance off.
    EXPECT_EQ(&ShortcutValidator::sharedValidator(), &ShortcutValidator::sharedValidator());
    EXPECT_FALSE(ShortcutValidator::sharedValidator().allowAnyShortcutWithOptionModifier());
}

TEST_F(ValidatorTest, OnLinuxOnlyTheMenuCheckRemains) {
    QString explanation = QStringLiteral("untouched");
    // With neither a menu check nor a hot-key provider set, nothing counts as taken and the
    // explanation string is left as it was.
    EXPECT_FALSE(validator.isShortcutAlreadyTakenBySystem(Shortcut(12, command), &explanation));
    EXPECT_EQ(explanation, QStringLiteral("untouched"));

    // The callback reports Command+Q as taken and writes its own text, which reaches the caller's
    // explanation unchanged.
    validator.setMainMenuCheck([](const Shortcut& shortcut, QString* text) {
        if (shortcut == Shortcut(12, command)) {
            *text = QStringLiteral("menu");
            return true;
        }
        return false;
    });
    EXPECT_TRUE(validator.isShortcutAlreadyTakenBySystem(Shortcut(12, command), &explanation));
    EXPECT_EQ(explanation, QStringLiteral("menu"));
}

TEST_F(ValidatorTest, EnabledSystemShortcutsAreTaken) {
    // The provider returns an optional list of hot keys, each with its own on/off flag; only the
    // enabled Command+Space entry should make a combination taken.
    validator.setSymbolicHotKeysProvider([] {
        return std::optional<QList<ShortcutValidator::SymbolicHotKey>>(
            {{49, 0x100, true}, {49, 0x900, false}}); // Command+Space on, Option+Command+Space off
    });
    QString explanation;
    EXPECT_TRUE(validator.isShortcutAlreadyTakenBySystem(Shortcut(49, command), &explanation));
    EXPECT_TRUE(explanation.startsWith(QStringLiteral("This combination cannot be used")));
    // The disabled entry does not count, a combination missing from the list does not either, and
    // a null explanation pointer is accepted.
    EXPECT_FALSE(validator.isShortcutAlreadyTakenBySystem(Shortcut(49, command | option), nullptr));
    EXPECT_FALSE(validator.isShortcutAlreadyTakenBySystem(Shortcut(49, control), nullptr));
}

TEST_F(ValidatorTest, MenuItemRuleUpperCaseMeansShift) {
    // An upper-case key equivalent stands for Shift plus the letter, so only the Shift+Command
    // shortcut matches it. Plain Command+Q does not, while a lower-case equivalent does.
    EXPECT_TRUE(
        ShortcutValidator::menuItemUsesShortcut(Shortcut(12, shift | command), QStringLiteral("Q"), command));
    EXPECT_FALSE(
        ShortcutValidator::menuItemUsesShortcut(Shortcut(12, command), QStringLiteral("Q"), command));
    EXPECT_TRUE(ShortcutValidator::menuItemUsesShortcut(Shortcut(12, command), QStringLiteral("q"), command));
    // Flags beyond the four modifiers on the item do not matter.
    EXPECT_TRUE(ShortcutValidator::menuItemUsesShortcut(Shortcut(12, command), QStringLiteral("q"),
                                                        command | 0x10000));
    // A key equivalent that is one special character instead of a letter still matches, here key
    // code 96 with no modifiers.
    EXPECT_TRUE(ShortcutValidator::menuItemUsesShortcut(Shortcut(96, 0), QStringLiteral("\uF708"), 0));
    // An item without a key equivalent uses no shortcut.
    EXPECT_FALSE(
        ShortcutValidator::menuItemUsesShortcut(Shortcut(Shortcut::NotFound, command), QString(), command));
    // The explanation wraps the item title in typographic single quotes.
    EXPECT_EQ(
        ShortcutValidator::menuItemExplanation(QStringLiteral("Quit")),
        QStringLiteral(
            "This shortcut cannot be used because it is already used by the menu item \u2018Quit\u2019."));
}

} // namespace
