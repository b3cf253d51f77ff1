/*
 * Drives Keyboard through an in-memory hot-key service: building a keyboard registers six
 * navigation shortcuts and, when asked to, ten digit shortcuts in a fixed order; presses on the
 * service come back as Key values through the callback; and destroying the keyboard unregisters
 * all of them. The service's journal records each registration as "+code/modifiers", which the
 * tests compare in order. Key's own factories and equality are checked on their own.
 */
#include "paste/Keyboard.h"

#include "TestSupport.h"
#include "platform/inmemory/InMemoryAccessibilityTrust.h"
#include "platform/inmemory/InMemoryHotKeyService.h"
#include "shortcuts/ShortcutMonitor.h"

#include <gtest/gtest.h>

namespace {

struct KeyboardTest : ::testing::Test {
    TestEnvironment env;
    InMemoryHotKeyService service;
    // The monitor is built from the service declared just above, so that member must keep its
    // place before this one.
    std::unique_ptr<ShortcutMonitor> monitor = ShortcutMonitor::create(service);
    InMemoryAccessibilityTrust trust;
    QList<Key> keys;

    // Digits are taken when the process is trusted, as the popup asks for them.
    std::unique_ptr<Keyboard> makeKeyboard() {
        // The trust value is read once here, so tests that want digits set trust before calling.
        auto keyboard = std::make_unique<Keyboard>(monitor.get(), trust.isProcessTrusted());
        keyboard->setOnKeyPressed([this](const Key& key) { keys.append(key); });
        return keyboard;
    }
};

TEST_F(KeyboardTest, WithoutTrustOnlyTheSixNavigationKeysInOrder) {
    auto keyboard = makeKeyboard();
    // The order is left, right, up, down, enter, escape, as PressesBecomeKeys maps 123, 124, 126,
    // 125, 36 and 53 to those keys.
    EXPECT_EQ(service.journal(), QStringList({"+123/0", "+124/0", "+126/0", "+125/0", "+36/0", "+53/0"}));
    EXPECT_FALSE(keyboard->numbers().has_value());
    EXPECT_EQ(keyboard->up(), Shortcut(126, 0));
    EXPECT_EQ(keyboard->escape(), Shortcut(53, 0));
}

TEST_F(KeyboardTest, TrustedTakesTheDigitsInTheirOrder) {
    trust.setTrusted(true);
    auto keyboard = makeKeyboard();
    const QStringList journal = service.journal();
    // The first six entries are the navigation keys, so mid(6) leaves only the digits; 18 becomes
    // number 1 and 29 becomes number 10.
    EXPECT_EQ(journal.mid(6), QStringList({"+18/0", "+19/0", "+20/0", "+21/0", "+23/0", "+22/0", "+26/0",
                                           "+28/0", "+25/0", "+29/0"}));
    ASSERT_TRUE(keyboard->numbers().has_value());
    EXPECT_EQ(keyboard->numbers()->size(), 10);
    EXPECT_EQ(keyboard->numbers()->last(), Shortcut(29, 0));
}

TEST_F(KeyboardTest, PressesBecomeKeys) {
    trust.setTrusted(true);
    auto keyboard = makeKeyboard();
    for (const quint32 code : {123u, 124u, 126u, 125u, 36u, 53u, 18u, 23u, 25u, 29u}) {
        service.press(code, 0);
    }
    // Presses arrive through the event loop, so keys stays empty until events are processed.
    processEventsFor(20);
    EXPECT_EQ(keys,
              QList<Key>({Key::left(), Key::right(), Key::up(), Key::down(), Key::enter(), Key::escape(),
                          Key::number(1), Key::number(5), Key::number(9), Key::number(10)}));
}

TEST_F(KeyboardTest, DestructionUnregistersEverythingAndLatePressesDoNothing) {
    trust.setTrusted(true);
    auto keyboard = makeKeyboard();
    // Sixteen is the six navigation keys plus the ten digits.
    EXPECT_EQ(service.registrationCount(), 16);
    service.press(53, 0); // Escape closes the popup, which destroys the keyboard first
    keyboard.reset();
    // The Escape press was queued before reset, and running the loop afterwards shows it is
    // dropped instead of reaching the destroyed keyboard's callback.
    processEventsFor(20);
    EXPECT_TRUE(keys.isEmpty());
    EXPECT_EQ(service.registrationCount(), 0);
}

TEST_F(KeyboardTest, RefusedKeysAreSilentlyAbsent) {
    service.refuse(36, 0);
    auto keyboard = makeKeyboard();
    // Without trust no digits are taken, and the refused Enter key leaves five of the six
    // navigation keys.
    EXPECT_EQ(service.registrationCount(), 5);
    service.press(123, 0);
    processEventsFor(20);
    EXPECT_EQ(keys, QList<Key>({Key::left()}));
}

TEST(KeyTest, PayloadsAndEquality) {
    // Number and letter keys carry payloads; keys of one kind with different payloads, and
    // different navigation keys, compare unequal.
    EXPECT_EQ(Key::number(10).nr(), 10);
    EXPECT_EQ(Key::letter(QStringLiteral("a")).letterText(), QStringLiteral("a"));
    EXPECT_EQ(Key::letter(QStringLiteral("a")).type(), Key::Type::letter);
    EXPECT_NE(Key::number(1), Key::number(2));
    EXPECT_NE(Key::left(), Key::right());
    EXPECT_EQ(Key::delete_().type(), Key::Type::delete_);
}

} // namespace
