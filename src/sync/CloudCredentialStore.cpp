#include "sync/CloudCredentialStore.h"

#include "protection/KeychainWrapper.h"

CloudCredentialStore::CloudCredentialStore(KeychainWrapper* keychain) : m_keychain(keychain) {}

KeychainWrapper& CloudCredentialStore::keychain() const {
    return m_keychain != nullptr ? *m_keychain : KeychainWrapper::sharedStore();
}

std::optional<QString> CloudCredentialStore::password() const {
    return keychain().readString(passwordKey);
}

bool CloudCredentialStore::setPassword(const QString& password) {
    return keychain().writeString(password, passwordKey);
}

bool CloudCredentialStore::removePassword() {
    return keychain().removeItem(passwordKey);
}

bool CloudCredentialStore::isAvailable() const {
    return keychain().isAvailable();
}
