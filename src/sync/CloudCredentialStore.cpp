/*
 * Reads, writes and removes the cloud password through the keychain wrapper under one fixed key,
 * and passes back the wrapper's results unchanged; availability is also the wrapper's.
 */
#include "sync/CloudCredentialStore.h"

#include "protection/KeychainWrapper.h"

CloudCredentialStore::CloudCredentialStore(KeychainWrapper& keychain) : m_keychain(keychain) {}

std::optional<QString> CloudCredentialStore::password() const {
    return m_keychain.readString(passwordKey);
}

bool CloudCredentialStore::setPassword(const QString& password) {
    return m_keychain.writeString(password, passwordKey);
}

bool CloudCredentialStore::removePassword() {
    return m_keychain.removeItem(passwordKey);
}

bool CloudCredentialStore::isAvailable() const {
    return m_keychain.isAvailable();
}
