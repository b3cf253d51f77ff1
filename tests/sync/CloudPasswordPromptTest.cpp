/*
 * Tests the terminal prompt that asks for the cloud password and the check that decides whether an
 * account is usable. runPrompt feeds typed input through temporary files, so
 * CloudPasswordPrompt::run reads and writes real FILE streams. The prompt tests put an in-memory
 * secret store behind KeychainWrapper, so stored passwords can be inspected without a desktop
 * secret service.
 */
#include "SyncTestSupport.h"
#include "TestSupport.h"

#include "platform/inmemory/InMemorySecretStore.h"
#include "protection/KeychainWrapper.h"
#include "sync/CloudCredentialStore.h"
#include "sync/CloudPasswordPrompt.h"
#include "sync/VLCloudKitAccount.h"
#include "sync/couch/CouchCloudAccount.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct Prompt {
    // -1 until run returns. The tests expect 0 for a stored password and 1 otherwise.
    int status = -1;
    QString output;
};

Prompt runPrompt(CloudCredentialStore& credentials, UserDefaults& defaults, const QByteArray& input) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::fwrite(input.constData(), 1, size_t(input.size()), in);
    // The input is rewound so run reads it from the start. The output is rewound the same way
    // before it is read back, at most 4095 bytes.
    std::rewind(in);
    Prompt prompt;
    prompt.status = CloudPasswordPrompt::run(credentials, defaults, in, out);
    std::rewind(out);
    char buffer[4096] = {};
    const size_t length = std::fread(buffer, 1, sizeof(buffer) - 1, out);
    prompt.output = QString::fromUtf8(buffer, qsizetype(length));
    std::fclose(in);
    std::fclose(out);
    return prompt;
}

} // namespace

TEST(CloudPasswordPrompt, StoresTheTypedPasswordInTheSecretStoreOnly) {
    TestEnvironment env;
    LocalStore store;
    store.userDefaults().setObject(VLCloudKitAccount::serverURLKey, QStringLiteral("https://couch.example"));
    store.userDefaults().setObject(VLCloudKitAccount::userKey, QStringLiteral("alice"));
    InMemorySecretStore secrets;
    KeychainWrapper keychain(QStringLiteral("io.github.zeraz"), std::nullopt, secrets);
    CloudCredentialStore credentials(keychain);

    const Prompt prompt = runPrompt(credentials, store.userDefaults(), "s3cr3t pass\n");
    EXPECT_EQ(prompt.status, 0);
    EXPECT_EQ(credentials.password(), QStringLiteral("s3cr3t pass"));
    // The password must reach the secret store but appear neither in the printed text nor in the
    // settings file. The printed text must name the stored user.
    EXPECT_FALSE(prompt.output.contains(QStringLiteral("s3cr3t")));
    EXPECT_TRUE(prompt.output.contains(QStringLiteral("alice")));
    // synchronize writes the settings to disk first, so the file checked below holds whatever the
    // prompt set.
    store.userDefaults().synchronize();
    QFile file(store.userDefaults().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("s3cr3t"));

    const CouchAccount account = CouchCloudAccount::load(store.userDefaults(), credentials);
    EXPECT_EQ(account.password, QStringLiteral("s3cr3t pass"));
    EXPECT_EQ(account.user, QStringLiteral("alice"));
}

TEST(CloudPasswordPrompt, EmptyInputOrNoSecretServiceStoresNothing) {
    TestEnvironment env;
    LocalStore store;
    InMemorySecretStore secrets;
    KeychainWrapper keychain(QStringLiteral("io.github.zeraz"), std::nullopt, secrets);
    CloudCredentialStore credentials(keychain);
    // A bare newline is an empty password: status 1 and nothing stored. With the secret store
    // unavailable, even a typed password fails.
    EXPECT_EQ(runPrompt(credentials, store.userDefaults(), "\n").status, 1);
    EXPECT_FALSE(credentials.password());
    secrets.setAvailable(false);
    EXPECT_EQ(runPrompt(credentials, store.userDefaults(), "pw\n").status, 1);
}

// Per the table, an empty or ftp URL is unusable and so are credentials inside the URL. A user
// over plain http passes only for loopback hosts. Of the prefixes, only the one ending in a hyphen
// passes.
TEST(CloudAccount, UnusableAccountsAreNotSignedIn) {
    struct Case {
        const char* url;
        const char* user;
        const char* prefix;
        bool usable;
    } cases[] = {
        {"", "", "", false},
        {"ftp://couch.example", "", "", false},
        {"http://couch.example:5984", "alice", "", false}, // password in the clear
        {"http://couch.example:5984", "", "", true},       // no credentials at all
        {"http://127.0.0.1:5984", "alice", "", true},
        {"http://localhost:5984", "alice", "", true},
        {"http://[::1]:5984", "alice", "", true},
        {"https://alice:pw@couch.example", "", "", false},
        {"https://couch.example", "alice", "alice-", true},
        {"https://couch.example", "alice", "Alice", false},
        {"https://couch.example", "alice", "a/b", false},
    };
    for (const Case& c : cases) {
        CouchAccount account{QUrl(QString::fromUtf8(c.url)), QString::fromUtf8(c.user), QStringLiteral("pw"),
                             QString::fromUtf8(c.prefix)};
        // A case is usable exactly when unusableReason gives no reason. The streamed fields
        // identify a failing case.
        EXPECT_EQ(!CouchDatabase::unusableReason(account).has_value(), c.usable)
            << c.url << " " << c.user << " " << c.prefix;
    }
}
