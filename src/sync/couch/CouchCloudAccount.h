#pragma once

#include "platform/CloudDatabase.h"
#include "platform/UserDefaults.h"
#include "sync/couch/CouchDatabase.h"

#include <memory>

class CloudCredentialStore;

// The cloud account the user configured (VLCloudKitAccount's keys in the settings file, the
// password in the secret store) as a CouchDB account, and its private database.
class CouchCloudAccount final {
public:
    static CouchAccount load(const UserDefaults& userDefaults, const CloudCredentialStore& credentials);

    // The private database of the configured account; without a usable account, one that
    // fails every request as "not signed in" (the reason goes to the cloud log, never the
    // password).
    static std::shared_ptr<CloudDatabase> makePrivateDatabase(const UserDefaults& userDefaults,
                                                              const CloudCredentialStore& credentials);
};
