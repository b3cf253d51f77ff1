// Against the Secret Service of the test session (gnome-keyring on a private bus).
#include "platform/linux/LibsecretStore.h"
#include "protection/KeychainWrapper.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

const QString Key = QStringLiteral("kqlut-cqk");

// Runs secret-tool and returns stdout and stderr as one string, so errors show up in assertion
// messages; a call that has not finished within 10 s yields a marker text instead.
QString secretTool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("secret-tool"), arguments);
    if (!process.waitForFinished(10000)) {
        return QStringLiteral("<secret-tool did not finish>");
    }
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

struct LibsecretStoreTest : ::testing::Test {
    LibsecretStore store;
    // A service name of its own per run, so that runs never see each other's items.
    QString service = QStringLiteral("io.github.zeraz.test-%1").arg(QCoreApplication::applicationPid());
    // Built from service, declared just above, so declaration order guarantees service is already
    // set.
    KeychainWrapper keychain{service, std::nullopt, store};

    // GTEST_SKIP inside SetUp skips the test body; without a session bus address no Secret Service
    // can be reached.
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            GTEST_SKIP() << "run through scripts/test-env.sh (it starts gnome-keyring)";
        }
        ASSERT_TRUE(store.isAvailable()) << "the test session has no Secret Service";
    }
    // Removing by the service attribute alone clears every item this run left, including ones
    // added directly through store.add.
    void TearDown() override {
        if (store.isAvailable()) {
            store.remove({{SecretStore::ServiceAttribute, service}});
        }
    }
};

TEST_F(LibsecretStoreTest, WriteReadOverwriteRemove) {
    EXPECT_EQ(keychain.readString(Key), std::nullopt);
    ASSERT_TRUE(keychain.writeString(QStringLiteral("12"), Key));
    EXPECT_EQ(keychain.readString(Key), QStringLiteral("12"));

    ASSERT_TRUE(keychain.writeString(QStringLiteral("3456 ✓"), Key)) << "second write takes the update path";
    EXPECT_EQ(keychain.readString(Key), QStringLiteral("3456 ✓"));

    EXPECT_TRUE(keychain.removeItem(Key));
    EXPECT_EQ(keychain.readString(Key), std::nullopt);
    EXPECT_FALSE(keychain.removeItem(Key));
}

TEST_F(LibsecretStoreTest, OneItemCarryingTheAddressingAttributes) {
    ASSERT_TRUE(keychain.writeString(QStringLiteral("first"), Key));
    ASSERT_TRUE(keychain.writeString(QStringLiteral("second"), Key));
    // secret-tool sees the items by attribute, without knowing zeraz's schema.
    const QString listing =
        secretTool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("service"), service});
    // Exactly one item after two writes confirms the second write updated instead of adding.
    EXPECT_EQ(listing.count(QStringLiteral("attribute.account = kqlut-cqk")), 1) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("attribute.generic = kqlut-cqk")));
    EXPECT_TRUE(listing.contains(QStringLiteral("attribute.class = genericPassword")));
    EXPECT_TRUE(listing.contains(QStringLiteral("attribute.accessible = whenUnlocked")));
    EXPECT_TRUE(listing.contains(QStringLiteral("schema = ") + LibsecretStore::schemaName()));
    // With no access group, no accessGroup attribute is stored at all.
    EXPECT_FALSE(listing.contains(QStringLiteral("accessGroup")));
    // A lookup by service and account alone finds the item, so these two attributes suffice to
    // address it from outside.
    EXPECT_EQ(secretTool({QStringLiteral("lookup"), QStringLiteral("service"), service,
                          QStringLiteral("account"), Key}),
              QStringLiteral("second"));
}

// The second add differs only in accessible and is still refused as DuplicateItem, so
// accessibility is not part of the primary key; the first secret "a" remains readable.
TEST_F(LibsecretStoreTest, AddRefusesASecondItemWithTheSamePrimaryKey) {
    const SecretAttributes attributes = keychain.query(Key, KeychainItemAccessibility::whenUnlocked);
    ASSERT_EQ(store.add(attributes, "a", QStringLiteral("label")), SecretStoreStatus::Success);
    SecretAttributes otherLevel = attributes;
    otherLevel.insert(SecretStore::AccessibleAttribute, QStringLiteral("always"));
    EXPECT_EQ(store.add(otherLevel, "b", QStringLiteral("label")), SecretStoreStatus::DuplicateItem);
    QByteArray secret;
    ASSERT_EQ(store.copyMatching(keychain.query(Key, std::nullopt), secret), SecretStoreStatus::Success);
    EXPECT_EQ(secret, QByteArray("a"));
}

TEST_F(LibsecretStoreTest, UpdateChangesTheGivenAttributes) {
    ASSERT_TRUE(keychain.writeString(QStringLiteral("x"), Key));
    ASSERT_TRUE(keychain.writeString(QStringLiteral("y"), Key, KeychainItemAccessibility::whenUnlocked));
    // An update addressed without an accessibility replaces the secret and moves the item to
    // afterFirstUnlock.
    EXPECT_EQ(store.update(keychain.query(Key, std::nullopt), "z",
                           {{SecretStore::AccessibleAttribute, QStringLiteral("afterFirstUnlock")}}),
              SecretStoreStatus::Success);
    EXPECT_EQ(keychain.readString(Key, KeychainItemAccessibility::afterFirstUnlock), QStringLiteral("z"));
    // After the update, a read with the old level finds nothing.
    EXPECT_EQ(keychain.readString(Key, KeychainItemAccessibility::whenUnlocked), std::nullopt);
}

TEST_F(LibsecretStoreTest, BytesThatAreNotUtf8ReadAsNone) {
    // Added straight through the store, so the wrapper's encoding is bypassed and readString must
    // reject the bytes.
    ASSERT_EQ(
        store.add(keychain.query(Key, std::nullopt), QByteArray("\xc3\x28", 2), QStringLiteral("label")),
        SecretStoreStatus::Success);
    EXPECT_EQ(keychain.readString(Key), std::nullopt);
}

} // namespace
