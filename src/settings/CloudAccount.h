#pragma once

#include "sync/CloudCredentialStore.h"
#include "sync/VLCloudKitAccount.h"

#include <QString>

// Where the cloud account lives. Server address and user name are plain settings; the
// password is kept only in the Secret Service, under `passwordKey`.
namespace CloudAccount {
// The same keys the cloud client reads, so that what the screen stores is what sync uses.
inline const QString serverUrlKey = VLCloudKitAccount::serverURLKey;
inline const QString userKey = VLCloudKitAccount::userKey;
inline const QString passwordKey = CloudCredentialStore::passwordKey;

QString serverUrl();
QString user();
// Stores the value (trimmed); an empty value removes the key. True when the value changed.
bool setServerUrl(const QString& url);
bool setUser(const QString& user);
} // namespace CloudAccount
