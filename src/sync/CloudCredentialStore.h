#pragma once

#include <QString>

#include <optional>

class KeychainWrapper;

// The cloud account's password, kept in the platform's secret store (the Secret Service)
// under the application's service name and the account "cloud-password"; never in the
// settings file.
class CloudCredentialStore final {
public:
    static inline const QString passwordKey = QStringLiteral("cloud-password");

    explicit CloudCredentialStore(KeychainWrapper& keychain);

    std::optional<QString> password() const;
    bool setPassword(const QString& password);
    bool removePassword();
    bool isAvailable() const;

private:
    KeychainWrapper& m_keychain;
};
