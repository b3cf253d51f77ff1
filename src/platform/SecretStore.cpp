/*
 * Implements the store-independent helpers for addressing secret items: the list of primary-key
 * attribute names, attribute matching for queries, and reducing attributes to their primary key.
 */
#include "platform/SecretStore.h"

const QStringList& SecretStore::primaryKeyAttributes() {
    static const QStringList keys{ClassAttribute, ServiceAttribute, AccessGroupAttribute, AccountAttribute};
    return keys;
}

// An empty query matches every item. Attributes the item has beyond those in the query are
// ignored.
bool SecretStore::matches(const SecretAttributes& item, const SecretAttributes& query) {
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        const auto found = item.constFind(it.key());
        if (found == item.cend() || found.value() != it.value()) {
            return false;
        }
    }
    return true;
}

// Attributes missing from the input are skipped, so the key may hold fewer than four entries.
// Attributes that are not key attributes, such as accessible or generic, are dropped.
SecretAttributes SecretStore::primaryKey(const SecretAttributes& attributes) {
    SecretAttributes key;
    for (const QString& name : primaryKeyAttributes()) {
        const auto found = attributes.constFind(name);
        if (found != attributes.cend()) {
            key.insert(name, found.value());
        }
    }
    return key;
}
