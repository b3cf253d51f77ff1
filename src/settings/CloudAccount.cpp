/*
 * Reads and writes the cloud server address and user name as trimmed strings in the standard user
 * defaults.
 */
#include "settings/CloudAccount.h"

#include "platform/UserDefaults.h"

namespace {

// Returns false without writing when the trimmed value equals the stored one. An absent key reads
// as an empty string, so storing empty over nothing is no change.
bool store(const QString& key, const QString& value) {
    UserDefaults& defaults = UserDefaults::standard();
    const QString trimmed = value.trimmed();
    if (defaults.object(key).toString() == trimmed) {
        return false;
    }
    if (trimmed.isEmpty()) {
        defaults.removeObject(key);
    } else {
        defaults.setObject(key, trimmed);
    }
    defaults.synchronize();
    return true;
}

} // namespace

QString CloudAccount::serverUrl() {
    return UserDefaults::standard().object(serverUrlKey).toString();
}

QString CloudAccount::user() {
    return UserDefaults::standard().object(userKey).toString();
}

bool CloudAccount::setServerUrl(const QString& url) {
    return store(serverUrlKey, url);
}

bool CloudAccount::setUser(const QString& user) {
    return store(userKey, user);
}
