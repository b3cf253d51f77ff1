#pragma once

#include <QString>

// Where the cloud account lives. Server address and user name are plain settings; the
// password is kept only in the Secret Service, under `passwordKey`.
namespace CloudAccount {
inline const QString serverUrlKey = QStringLiteral("VLCloudKit-ServerURL");
inline const QString userKey = QStringLiteral("VLCloudKit-User");
inline const QString passwordKey = QStringLiteral("VLCloudKit-Password");
// The private database on the server (the zone "VLCloudKit"; database names are lower case).
inline const QString databaseName = QStringLiteral("vlcloudkit");

QString serverUrl();
QString user();
// Stores the value (trimmed); an empty value removes the key. True when the value changed.
bool setServerUrl(const QString& url);
bool setUser(const QString& user);
} // namespace CloudAccount
