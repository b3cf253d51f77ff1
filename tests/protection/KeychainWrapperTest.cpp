/*
 * Checks KeychainWrapper against an InMemorySecretStore, whose items() expose what each write
 * stored: the attribute map, the secret bytes and the label. The fixture builds one wrapper with a
 * fixed service and no access group over that store. Tests write, read and remove through the
 * wrapper, then inspect the store or seed it directly (insertItem, setAvailable) to reach cases
 * the wrapper cannot produce on its own. Together they pin down the addressing attributes, update
 * in place, accessibility matching, separation by key, service and group, and refusal on encoding
 * errors or an unavailable store.
 */
#include "protection/KeychainWrapper.h"

#include "platform/inmemory/InMemorySecretStore.h"

#include <gtest/gtest.h>

namespace {

const QString Service = QStringLiteral("io.github.zeraz");
const QString Key = QStringLiteral("kqlut-cqk");

// Members are initialised in declaration order, so store exists before keychain is built with a
// reference to it; swapping the two would hand the wrapper an unconstructed store.
struct KeychainWrapperTest : ::testing::Test {
    InMemorySecretStore store;
    KeychainWrapper keychain{Service, std::nullopt, store};
};

TEST_F(KeychainWrapperTest, ItemCarriesTheAddressingAsAttributes) {
    ASSERT_TRUE(keychain.writeString(QStringLiteral("1234"), Key));
    ASSERT_EQ(store.items().size(), 1);
    // Whole-map equality: the key fills both "generic" and "account", a write without an
    // accessibility stores "whenUnlocked", and a nullopt group adds no "accessGroup" entry.
    const SecretAttributes expected{
        {QStringLiteral("class"), QStringLiteral("genericPassword")},
        {QStringLiteral("service"), Service},
        {QStringLiteral("accessible"), QStringLiteral("whenUnlocked")},
        {QStringLiteral("generic"), Key},
        {QStringLiteral("account"), Key},
    };
    EXPECT_EQ(store.items().first().attributes, expected);
    EXPECT_EQ(store.items().first().secret, QByteArray("1234"));
    // The secret text must not be copied into the item's label.
    EXPECT_FALSE(store.items().first().label.contains(QStringLiteral("1234")));
}

TEST_F(KeychainWrapperTest, SecondWriteUpdatesTheItemInPlace) {
    ASSERT_TRUE(keychain.writeString(QStringLiteral("12"), Key));
    ASSERT_TRUE(keychain.writeString(QStringLiteral("3456"), Key));
    // Still one item after two writes: the second write replaces the secret of the matching item
    // instead of adding another, and keeps its accessibility.
    EXPECT_EQ(store.items().size(), 1);
    EXPECT_EQ(keychain.readString(Key), QStringLiteral("3456"));
    EXPECT_EQ(store.items().first().attributes.value(QStringLiteral("accessible")),
              QStringLiteral("whenUnlocked"));
}

TEST_F(KeychainWrapperTest, GivenAccessibilityIsStoredAndPartOfTheAddress) {
    ASSERT_TRUE(keychain.writeString(QStringLiteral("a"), Key, KeychainItemAccessibility::afterFirstUnlock));
    EXPECT_EQ(store.items().first().attributes.value(QStringLiteral("accessible")),
              QStringLiteral("afterFirstUnlock"));
    EXPECT_EQ(keychain.readString(Key, KeychainItemAccessibility::afterFirstUnlock), QStringLiteral("a"));
    // A read without an accessibility matches the stored level, so the default read does not
    // filter by level, unlike the default write, which sets whenUnlocked.
    EXPECT_EQ(keychain.readString(Key), QStringLiteral("a"));
    // A different level given at read time finds nothing: an explicit accessibility is part of the
    // query.
    EXPECT_EQ(keychain.readString(Key, KeychainItemAccessibility::always), std::nullopt);
}

TEST_F(KeychainWrapperTest, RemovedKeyReadsAsNone) {
    ASSERT_TRUE(keychain.writeString(QStringLiteral("77"), Key));
    EXPECT_TRUE(keychain.removeItem(Key));
    EXPECT_EQ(keychain.readString(Key), std::nullopt);
    // Removal reports whether an item was found, so removing twice returns false the second time.
    EXPECT_FALSE(keychain.removeItem(Key));
}

TEST_F(KeychainWrapperTest, KeysAndServicesAreSeparate) {
    KeychainWrapper other(QStringLiteral("other.service"), std::nullopt, store);
    KeychainWrapper grouped(Service, QStringLiteral("group"), store);
    ASSERT_TRUE(keychain.writeString(QStringLiteral("pin"), Key));
    ASSERT_TRUE(keychain.writeString(QStringLiteral("cloud"), QStringLiteral("cloud-password")));
    ASSERT_TRUE(other.writeString(QStringLiteral("elsewhere"), Key));
    ASSERT_TRUE(grouped.writeString(QStringLiteral("in group"), Key));
    // Four separate items: a different key, a different service or an access group each address
    // their own item.
    EXPECT_EQ(store.items().size(), 4);
    EXPECT_EQ(keychain.readString(Key), QStringLiteral("pin"));
    EXPECT_EQ(keychain.readString(QStringLiteral("cloud-password")), QStringLiteral("cloud"));
    EXPECT_EQ(other.readString(Key), QStringLiteral("elsewhere"));
    EXPECT_EQ(grouped.readString(Key), QStringLiteral("in group"));
    // Relies on items() keeping write order, so last() is the grouped wrapper's item.
    EXPECT_EQ(store.items().last().attributes.value(QStringLiteral("accessGroup")), QStringLiteral("group"));
}

TEST_F(KeychainWrapperTest, NonAsciiRoundTripsAsUtf8) {
    const QString value = QStringLiteral("pässwört ✓ 🔑");
    ASSERT_TRUE(keychain.writeString(value, Key));
    EXPECT_EQ(store.items().first().secret, value.toUtf8());
    EXPECT_EQ(keychain.readString(Key), value);
}

TEST_F(KeychainWrapperTest, StoredBytesThatAreNotUtf8ReadAsNone) {
    // Bypasses the wrapper to store bytes that are not valid UTF-8 under the attributes query(Key,
    // std::nullopt) yields; readString must reject them instead of returning a lossy string.
    store.insertItem({keychain.query(Key, std::nullopt), QByteArray("\xff\xfe\x80", 3), QString()});
    EXPECT_EQ(keychain.readString(Key), std::nullopt);
}

TEST_F(KeychainWrapperTest, ValueThatCannotBeEncodedIsRefusedWithoutTouchingTheStore) {
    ASSERT_TRUE(keychain.writeString(QStringLiteral("old"), Key));
    // A lone high surrogate has no UTF-8 encoding; since "old" survives, encoding must fail before
    // the store is written.
    const QString loneSurrogate(QChar(0xd800));
    EXPECT_FALSE(keychain.writeString(QStringLiteral("x") + loneSurrogate, Key));
    EXPECT_EQ(keychain.readString(Key), QStringLiteral("old"));
}

TEST_F(KeychainWrapperTest, UnavailableStoreFailsEveryOperation) {
    ASSERT_TRUE(keychain.writeString(QStringLiteral("12"), Key));
    // The item written above still exists in the store, yet every call fails, so availability is
    // checked before any lookup.
    store.setAvailable(false);
    EXPECT_FALSE(keychain.isAvailable());
    EXPECT_EQ(keychain.readString(Key), std::nullopt);
    EXPECT_FALSE(keychain.writeString(QStringLiteral("34"), Key));
    EXPECT_FALSE(keychain.removeItem(Key));
}

TEST(KeychainWrapperApplicationTest, ApplicationItemsUseTheBundleIdentifierAndTheGivenStore) {
    // The application service name equals the Service constant the fixture uses.
    EXPECT_EQ(KeychainWrapper::applicationServiceName(), QStringLiteral("io.github.zeraz"));
    InMemorySecretStore store;
    KeychainWrapper application(KeychainWrapper::applicationServiceName(), std::nullopt, store);
    EXPECT_EQ(application.accessGroup(), std::nullopt);
    EXPECT_TRUE(application.writeString(QStringLiteral("1"), Key));
    ASSERT_EQ(store.items().size(), 1);
    EXPECT_EQ(store.items().first().attributes.value(SecretStore::ServiceAttribute),
              QStringLiteral("io.github.zeraz"));

    store.setAvailable(false);
    EXPECT_FALSE(application.isAvailable());
    EXPECT_EQ(application.readString(Key), std::nullopt);
}

} // namespace
