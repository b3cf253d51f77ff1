#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// The platform's store of small secrets (on Linux the Secret Service). An item is a secret
// (bytes) with a set of string attributes that address it; a query is a set of attributes
// and matches every item that carries all of them with the same values (items may carry
// more). The four operations follow the keychain primitives: copy, add, update, delete.
using SecretAttributes = QMap<QString, QString>;

enum class SecretStoreStatus {
    Success,
    ItemNotFound,  // nothing matched the query
    DuplicateItem, // add: an item with the same primary key exists already
    Unavailable,   // no secret service is reachable
    Failed,        // any other refusal (locked store, dismissed prompt, bus error)
};

class SecretStore {
public:
    // Attribute names of the item addressing.
    static inline const QString ClassAttribute = QStringLiteral("class");
    static inline const QString ServiceAttribute = QStringLiteral("service");
    static inline const QString AccessGroupAttribute = QStringLiteral("accessGroup");
    static inline const QString AccessibleAttribute = QStringLiteral("accessible");
    static inline const QString GenericAttribute = QStringLiteral("generic");
    static inline const QString AccountAttribute = QStringLiteral("account");
    // The value of ClassAttribute for the only item class zeraz stores.
    static inline const QString GenericPasswordClass = QStringLiteral("genericPassword");

    virtual ~SecretStore() = default;

    // Whether a secret service answers right now. Cheap enough to call when a screen opens;
    // never waits more than a few seconds.
    virtual bool isAvailable() = 0;

    // The secret of the first item matching `query`.
    virtual SecretStoreStatus copyMatching(const SecretAttributes& query, QByteArray& secret) = 0;
    // Creates an item; DuplicateItem when one with the same primary key (see below) exists.
    virtual SecretStoreStatus add(const SecretAttributes& attributes, const QByteArray& secret,
                                  const QString& label) = 0;
    // Gives every item matching `query` the new secret, and sets the attributes in `changes`.
    virtual SecretStoreStatus update(const SecretAttributes& query, const QByteArray& secret,
                                     const SecretAttributes& changes) = 0;
    // Deletes every item matching `query`.
    virtual SecretStoreStatus remove(const SecretAttributes& query) = 0;

    // The attributes that make an item unique (two items never share all of these).
    static const QStringList& primaryKeyAttributes();
    // True when `item` carries every attribute of `query` with the same value.
    static bool matches(const SecretAttributes& item, const SecretAttributes& query);
    // `attributes` reduced to the primary key attributes it has.
    static SecretAttributes primaryKey(const SecretAttributes& attributes);
};
