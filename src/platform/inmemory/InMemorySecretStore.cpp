/*
 * Implements the four secret-store operations over a plain list of items. Each operation first
 * returns Unavailable when the test has switched the store off. Lookups compare item attributes
 * with the query through matches(). add instead compares primaryKey() of the new attributes with
 * that of every stored item. The list keeps insertion order, so copyMatching yields the earliest
 * matching item.
 */
#include "platform/inmemory/InMemorySecretStore.h"

SecretStoreStatus InMemorySecretStore::copyMatching(const SecretAttributes& query, QByteArray& secret) {
    if (!m_available) {
        return SecretStoreStatus::Unavailable;
    }
    for (const Item& item : m_items) {
        if (matches(item.attributes, query)) {
            secret = item.secret;
            return SecretStoreStatus::Success;
        }
    }
    return SecretStoreStatus::ItemNotFound;
}

SecretStoreStatus InMemorySecretStore::add(const SecretAttributes& attributes, const QByteArray& secret,
                                           const QString& label) {
    if (!m_available) {
        return SecretStoreStatus::Unavailable;
    }
    const SecretAttributes key = primaryKey(attributes);
    for (const Item& item : m_items) {
        // insertItem skips this check, so a test can still plant two items that share a primary
        // key.
        if (primaryKey(item.attributes) == key) {
            return SecretStoreStatus::DuplicateItem;
        }
    }
    m_items.append(Item{attributes, secret, label});
    return SecretStoreStatus::Success;
}

SecretStoreStatus InMemorySecretStore::update(const SecretAttributes& query, const QByteArray& secret,
                                              const SecretAttributes& changes) {
    if (!m_available) {
        return SecretStoreStatus::Unavailable;
    }
    bool found = false;
    // Every matching item is changed, not only the first. The changes overwrite attributes of the
    // same name and add new ones.
    for (Item& item : m_items) {
        if (matches(item.attributes, query)) {
            item.secret = secret;
            item.attributes.insert(changes);
            found = true;
        }
    }
    return found ? SecretStoreStatus::Success : SecretStoreStatus::ItemNotFound;
}

SecretStoreStatus InMemorySecretStore::remove(const SecretAttributes& query) {
    if (!m_available) {
        return SecretStoreStatus::Unavailable;
    }
    const auto removed = m_items.removeIf([&](const Item& item) { return matches(item.attributes, query); });
    return removed > 0 ? SecretStoreStatus::Success : SecretStoreStatus::ItemNotFound;
}
