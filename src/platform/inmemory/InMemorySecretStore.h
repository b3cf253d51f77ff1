#pragma once

#include "platform/SecretStore.h"

#include <QList>

// A secret store held in memory, for unit tests of logic. It follows the same matching and
// primary-key rules as the Secret Service implementation, and can play an absent service.
class InMemorySecretStore final : public SecretStore {
public:
    struct Item {
        SecretAttributes attributes;
        QByteArray secret;
        QString label;
    };

    bool isAvailable() override { return m_available; }
    SecretStoreStatus copyMatching(const SecretAttributes& query, QByteArray& secret) override;
    SecretStoreStatus add(const SecretAttributes& attributes, const QByteArray& secret,
                          const QString& label) override;
    SecretStoreStatus update(const SecretAttributes& query, const QByteArray& secret,
                             const SecretAttributes& changes) override;
    SecretStoreStatus remove(const SecretAttributes& query) override;

    // Test controls: an unavailable store fails every operation with Unavailable.
    void setAvailable(bool available) { m_available = available; }
    const QList<Item>& items() const { return m_items; }
    void insertItem(Item item) { m_items.append(std::move(item)); }

private:
    QList<Item> m_items;
    bool m_available = true;
};
