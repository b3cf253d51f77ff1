/*
 * Reads the account from the settings file and the secret store and turns it into a database
 * object. makePrivateDatabase checks the account with CouchDatabase::unusableReason. An account
 * that fails the check becomes a signed-out database that carries the reason.
 */
#include "sync/couch/CouchCloudAccount.h"

#include "platform/SignedOutCloudDatabase.h"
#include "sync/CloudCredentialStore.h"
#include "sync/VLCloudKit.h"
#include "sync/VLCloudKitAccount.h"

CouchAccount CouchCloudAccount::load(const UserDefaults& userDefaults,
                                     const CloudCredentialStore& credentials) {
    CouchAccount account;
    account.serverURL =
        QUrl(userDefaults.object(VLCloudKitAccount::serverURLKey).toString().trimmed(), QUrl::StrictMode);
    // The user name is not trimmed, unlike the address and the prefix.
    account.user = userDefaults.object(VLCloudKitAccount::userKey).toString();
    account.databasePrefix = userDefaults.object(VLCloudKitAccount::databasePrefixKey).toString().trimmed();
    // The secret store is read only when a user name is set; a missing password becomes an empty
    // string.
    if (!account.user.isEmpty()) {
        account.password = credentials.password().value_or(QString());
    }
    return account;
}

std::shared_ptr<CloudDatabase>
CouchCloudAccount::makePrivateDatabase(const UserDefaults& userDefaults,
                                       const CloudCredentialStore& credentials) {
    const CouchAccount account = load(userDefaults, credentials);
    if (const std::optional<QString> reason = CouchDatabase::unusableReason(account)) {
        // Only the reason is logged, never the account's values.
        VLCloudKit::log(QStringLiteral("Cloud account not usable: ") + *reason);
        return std::make_shared<SignedOutCloudDatabase>(*reason);
    }
    return std::make_shared<CouchDatabase>(account);
}
