#pragma once

#include "platform/CloudDatabase.h"
#include "platform/UserDefaults.h"
#include "sync/couch/CouchDatabase.h"

#include <memory>

class CloudCredentialStore;

// The cloud account the user configured: server address, user name and database prefix in
// the settings file, the password in the secret store.
class VLCloudKitAccount final {
public:
    static inline const QString serverURLKey = QStringLiteral("VLCloudKit-ServerURL");
    static inline const QString userKey = QStringLiteral("VLCloudKit-User");
    static inline const QString databasePrefixKey = QStringLiteral("VLCloudKit-DatabasePrefix");

    static CouchAccount load(const UserDefaults& userDefaults, const CloudCredentialStore& credentials);

    // The private database of the configured account; without a usable account, one that
    // fails every request as "not signed in" (the reason goes to the cloud log, never the
    // password).
    static std::shared_ptr<CloudDatabase> makePrivateDatabase(const UserDefaults& userDefaults,
                                                              const CloudCredentialStore& credentials);
};
