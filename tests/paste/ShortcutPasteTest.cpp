/*
 * Tests ShortcutPaste against an in-memory hot-key service and keyboard layout: it reads the
 * stored paste preset from UserSettings, registers that shortcut with the monitor, and calls its
 * paste callback when the service reports a press. setupPaste mirrors the shell by destroying the
 * old trigger before building a new one, so re-arming unregisters before it registers. Invalid
 * stored values fall back to the default shortcut with one log line.
 */
#include "paste/ShortcutPaste.h"

#include "TestSupport.h"
#include "platform/inmemory/InMemoryHotKeyService.h"
#include "platform/inmemory/InMemoryKeyboardLayout.h"
#include "preferences/VLPreferences.h"
#include "shortcuts/ShortcutMonitor.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct ShortcutPasteTest : ::testing::Test {
    TestEnvironment env;
    InMemoryKeyboardLayout layout;
    InMemoryHotKeyService service;
    std::unique_ptr<ShortcutMonitor> monitor = ShortcutMonitor::create(service);
    UserSettings settings;
    int pasted = 0;

    // The layout is global, so it is installed for each test and cleared afterwards.
    void SetUp() override { KeyboardLayout::setCurrent(&layout); }
    void TearDown() override { KeyboardLayout::setCurrent(nullptr); }
    void storePreset(int modifierFlags, int keyCode) {
        // Both halves of the preset are separate settings, read by the next ShortcutPaste that is
        // created.
        settings.setValue(modifierFlags, UserPreferences::pasteModifierKey);
        settings.setValue(keyCode, UserPreferences::pasteKey);
    }
    // What the shell's setupPaste does: the old trigger goes before the new one registers.
    void setupPaste(std::unique_ptr<ShortcutPaste>& paste) {
        // Resetting first gives the journal its minus entry before the new plus entry.
        paste.reset();
        paste = std::make_unique<ShortcutPaste>(monitor.get());
        paste->setOnPaste([this] { ++pasted; });
    }
};

TEST_F(ShortcutPasteTest, DefaultShortcutIsOptionVAndFiresOnPaste) {
    std::unique_ptr<ShortcutPaste> paste;
    setupPaste(paste);
    EXPECT_EQ(paste->shortcut(), Shortcut(9, Shortcut::OptionFlag));
    EXPECT_EQ(paste->shortcut()->modifierFlagsString() + paste->shortcut()->keyCodeString(),
              QStringLiteral("\u2325V"));
    // press returns true here because a registered shortcut matches, and the callback runs only
    // once events are processed.
    EXPECT_TRUE(service.press(9, HotKeyService::OptionKey));
    processEventsFor(20);
    EXPECT_EQ(pasted, 1);
}

TEST_F(ShortcutPasteTest, ReArmingMovesTheShortcutToTheNewPreset) {
    std::unique_ptr<ShortcutPaste> paste;
    setupPaste(paste);
    storePreset(1179648, 9); // Shift+Command+V
    setupPaste(paste);
    EXPECT_EQ(paste->shortcut()->description(), QStringLiteral("\u21E7\u2318V"));
    // The old shortcut was unregistered, so pressing it matches nothing.
    EXPECT_FALSE(service.press(9, HotKeyService::OptionKey));
    EXPECT_TRUE(service.press(9, HotKeyService::ShiftKey | HotKeyService::CommandKey));
    processEventsFor(20);
    EXPECT_EQ(pasted, 1);
    // Only the new shortcut remains registered.
    EXPECT_EQ(service.registrationCount(), 1);
}

TEST_F(ShortcutPasteTest, ReArmingTheSameShortcutKeepsItRegistered) {
    std::unique_ptr<ShortcutPaste> paste;
    setupPaste(paste);
    setupPaste(paste);
    EXPECT_EQ(service.journal(),
              QStringList({QStringLiteral("+9/800"), QStringLiteral("-9/800"), QStringLiteral("+9/800")}));
    EXPECT_TRUE(service.press(9, HotKeyService::OptionKey));
}

TEST_F(ShortcutPasteTest, DestructionUnregistersAndLatePressesDoNothing) {
    auto paste = std::make_unique<ShortcutPaste>(monitor.get());
    paste->setOnPaste([this] { ++pasted; });
    service.press(9, HotKeyService::OptionKey); // queued before the trigger goes
    paste.reset();
    processEventsFor(20);
    // The queued press is dropped because the trigger was destroyed before events ran.
    EXPECT_EQ(pasted, 0);
    EXPECT_EQ(service.registrationCount(), 0);
}

TEST_F(ShortcutPasteTest, RefusedShortcutFailsQuietlyButIsLogged) {
    service.refuse(9, HotKeyService::OptionKey);
    ShortcutPaste paste(monitor.get());
    // A refused registration leaves nothing registered, yet construction still completes.
    EXPECT_EQ(service.registrationCount(), 0);
    EXPECT_TRUE(env.loggedStartingWith(QStringLiteral("Could not register the shortcut \u2325V")));
}

TEST_F(ShortcutPasteTest, PresetsTwoAndThreeHaveNoModifiers) {
    storePreset(0, 10);
    ShortcutPaste iso(monitor.get());
    // A stored flag value of 0 registers the key with no modifiers.
    EXPECT_TRUE(service.isRegistered(10, 0));
    storePreset(0, 50);
    ShortcutPaste grave(monitor.get());
    // The description comes from the in-memory layout for key code 50.
    EXPECT_EQ(grave.shortcut()->description(), QStringLiteral("`"));
}

TEST_F(ShortcutPasteTest, StoredValuesOutsideTheModelFallBackToTheDefaultAndAreLoggedOnce) {
    // Negative flags, a negative key code, a key code too large, and the largest int as flags.
    const std::pair<int, int> bad[] = {
        {-1, 9},
        {0x80000, -3},
        {0x80000, 100000},
        {std::numeric_limits<int>::max(), 9},
    };
    for (const auto& [flags, key] : bad) {
        storePreset(flags, key);
        env.clearLog();
        EXPECT_EQ(ShortcutPaste::storedShortcut(UserDefaults::standard()), Shortcut(9, Shortcut::OptionFlag));
        ShortcutPaste paste(monitor.get());
        // storedShortcut and the constructor together log the message exactly once per bad pair,
        // with the key and flags in the text.
        EXPECT_EQ(env.countLogged(
                      QStringLiteral("Stored show-history shortcut (key code %1, modifier flags %2) is not "
                                     "valid; using the default")
                          .arg(key)
                          .arg(flags)),
                  1);
    }
    // A huge value stored as text is read as the largest number, which is outside the model too.
    UserDefaults::standard().setObject(QStringLiteral("VLPreferences-pasteKey"),
                                       QStringLiteral("99999999999999"));
    EXPECT_EQ(ShortcutPaste::storedShortcut(UserDefaults::standard()), Shortcut(9, Shortcut::OptionFlag));
}

} // namespace
