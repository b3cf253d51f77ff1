#pragma once

#include "protection/KeychainItemAccessibility.h"

#include "platform/SecretStore.h"

#include <QString>

#include <optional>

// Short strings kept in the platform's secret store, addressed by a key within a service
// name. Failures are not raised: reading yields none, writing and removing false, and
// nothing is logged (the values are secrets).
//
// Every item carries: class "genericPassword", service = serviceName, accessGroup when set,
// accessible when a level is given (writes default to whenUnlocked), and generic and
// account = the key.
class KeychainWrapper final {
public:
    KeychainWrapper(QString serviceName, std::optional<QString> accessGroup, SecretStore& store);

    // The service name of the application's own items: the bundle identifier.
    static QString applicationServiceName();

    const QString& serviceName() const { return m_serviceName; }
    const std::optional<QString>& accessGroup() const { return m_accessGroup; }

    // The string stored under `key`; none when nothing matches, the bytes are not UTF-8,
    // or the store failed.
    std::optional<QString> readString(const QString& key,
                                      std::optional<KeychainItemAccessibility> accessibility = {}) const;
    // Stores `value` under `key`, replacing an existing value. True when stored.
    bool writeString(const QString& value, const QString& key,
                     std::optional<KeychainItemAccessibility> accessibility = {});
    // True when an item was deleted.
    bool removeItem(const QString& key, std::optional<KeychainItemAccessibility> accessibility = {});

    // Whether the secret store can be reached at all (distinguishes "nothing stored" from
    // "no keyring" for the interface).
    bool isAvailable() const;

    // The addressing query of `key`, as the store sees it.
    SecretAttributes query(const QString& key, std::optional<KeychainItemAccessibility> accessibility) const;

private:
    QString m_serviceName;
    std::optional<QString> m_accessGroup;
    SecretStore& m_store;
};
