/*
 * Checks that ShortcutBinder keeps hot-key registrations in step with values stored under a
 * defaults key. The fixture builds a monitor over an in-memory hot-key service, a defaults
 * controller over the standard user defaults and a binder over both. Binding a key registers the
 * stored shortcut through the monitor; later writes to that key move or drop the registration
 * until the binding is broken.
 */
#include "shortcuts/binding/ShortcutBinder.h"
#include "shortcuts/ShortcutMonitor.h"
#include "shortcuts/binding/ShortcutDefaultsController.h"
#include "shortcuts/binding/ShortcutDictionaryTransformer.h"

#include "TestSupport.h"
#include "platform/UserDefaults.h"
#include "platform/inmemory/InMemoryHotKeyService.h"

#include <gtest/gtest.h>

namespace {

constexpr quint64 option = Shortcut::OptionFlag;
constexpr quint64 command = Shortcut::CommandFlag;
const QString key = QStringLiteral("showHistoryShortcut");

struct BinderTest : ::testing::Test {
    TestEnvironment env;
    InMemoryHotKeyService service;
    std::unique_ptr<ShortcutMonitor> monitor = ShortcutMonitor::create(service);
    ShortcutDefaultsController defaults{UserDefaults::standard()};
    ShortcutBinder binder{defaults, monitor.get()};
    int fired = 0;
};

TEST_F(BinderTest, StoredShortcutChangesMoveTheRegistration) {
    defaults.setValue(key, Shortcut(9, option).archivedData());
    binder.bindShortcutWithDefaultsKey(key, [this] { ++fired; });
    EXPECT_TRUE(binder.isRegisteredAction(key));
    // Shortcut(9, option) reaches the service as key 9 with the Carbon option flag 0x800.
    EXPECT_TRUE(service.isRegistered(9, 0x800));
    EXPECT_EQ(binder.valueForKey(key), Shortcut(9, option));

    defaults.setValue(key, Shortcut(9, command).archivedData());
    EXPECT_FALSE(service.isRegistered(9, 0x800));
    // Storing a new value for the bound key replaces the registration without any further call on
    // the binder; command maps to Carbon 0x100.
    EXPECT_TRUE(service.isRegistered(9, 0x100));
    service.press(9, 0x100);
    // The action runs only once queued events are processed, not inside press().
    processEventsFor(20);
    EXPECT_EQ(fired, 1);

    defaults.setValue(key, QVariant()); // removing the default unregisters it
    EXPECT_EQ(service.registrationCount(), 0);
    // Once the stored value is removed, valueForKey gives an empty optional.
    EXPECT_FALSE(binder.valueForKey(key));
}

TEST_F(BinderTest, BreakingTheBindingUnregistersAndStopsFollowing) {
    binder.bindShortcutWithDefaultsKey(key, [] {});
    defaults.setValue(key, Shortcut(9, option).archivedData());
    EXPECT_EQ(service.registrationCount(), 1);
    // After the binding is broken, further writes to the key must not register anything again.
    binder.breakBindingWithDefaultsKey(key);
    EXPECT_EQ(service.registrationCount(), 0);
    EXPECT_FALSE(binder.isRegisteredAction(key));
    defaults.setValue(key, Shortcut(9, command).archivedData());
    EXPECT_EQ(service.registrationCount(), 0);
}

TEST_F(BinderTest, RegisteredDefaultsApplyWithoutBeingStored) {
    // Registered defaults are not written into the standard user defaults, yet binding the key
    // still registers Shortcut(49, option).
    binder.registerDefaultShortcuts({{key, Shortcut(49, option)}});
    EXPECT_FALSE(UserDefaults::standard().object(key).isValid());
    binder.bindShortcutWithDefaultsKey(key, [] {});
    EXPECT_TRUE(service.isRegistered(49, 0x800));
}

TEST_F(BinderTest, DictionaryTransformerAndUnboundKeys) {
    ShortcutDictionaryTransformer dictionary;
    // The transformer makes the binder read stored values as dictionaries, so the value is written
    // in the transformer's reverse form.
    binder.setBindingOptions({&dictionary, QString()});
    defaults.setValue(key, dictionary.reverseTransformedValue(Shortcut(10, 0)));
    binder.bindShortcutWithDefaultsKey(key, [] {});
    EXPECT_TRUE(service.isRegistered(10, 0));

    // Setting a value for a key that was never bound registers nothing, and valueForKey still
    // reports no shortcut for it.
    binder.setValueForKey(Shortcut(11, 0), QStringLiteral("unbound"));
    EXPECT_FALSE(service.isRegistered(11, 0));
    EXPECT_FALSE(binder.valueForKey(QStringLiteral("unbound")));
}

} // namespace
