#pragma once

#include <QString>

// Where the settings file keeps the cloud account the user configured: server address, user
// name and database prefix. The password lives in the secret store (CloudCredentialStore).
class VLCloudKitAccount final {
public:
    static inline const QString serverURLKey = QStringLiteral("VLCloudKit-ServerURL");
    static inline const QString userKey = QStringLiteral("VLCloudKit-User");
    static inline const QString databasePrefixKey = QStringLiteral("VLCloudKit-DatabasePrefix");
};
