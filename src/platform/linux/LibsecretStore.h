#pragma once

#include "platform/SecretStore.h"

// Secrets kept by the desktop's Secret Service (gnome-keyring, KeePassXC, KWallet), through
// libsecret's C API with zeraz's own schema: every attribute of the item addressing becomes
// a string attribute of the item. The calls are synchronous D-Bus calls; each operation
// first checks in a bounded time that a service answers, so that a missing or stuck service
// fails fast instead of stalling the interface. Nothing is ever written anywhere else.
class LibsecretStore final : public SecretStore {
public:
    LibsecretStore() = default;

    bool isAvailable() override;
    SecretStoreStatus copyMatching(const SecretAttributes& query, QByteArray& secret) override;
    SecretStoreStatus add(const SecretAttributes& attributes, const QByteArray& secret,
                          const QString& label) override;
    SecretStoreStatus update(const SecretAttributes& query, const QByteArray& secret,
                             const SecretAttributes& changes) override;
    SecretStoreStatus remove(const SecretAttributes& query) override;

    // The schema name that marks zeraz's items in the Secret Service.
    static QString schemaName();
};
