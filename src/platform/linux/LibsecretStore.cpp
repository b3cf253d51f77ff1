/*
 * Implements the secret store on libsecret's synchronous API. Each public operation opens the
 * service afresh through openService(), which first pings the secrets bus name within a bounded
 * time. It then searches with the query converted to a GLib hash table under the fixed schema. The
 * local RAII wrappers release hash tables, objects, secret values and item lists when they leave
 * scope, so the early returns leak nothing. A missing service maps to Unavailable, a search error
 * to Failed, and an empty result to ItemNotFound.
 */
#include "platform/linux/LibsecretStore.h"

// GLib's headers use `signals` as a member name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include "config/BuildConfig.h"

#include <QFileInfo>

#include <memory>

namespace {

// How long the liveness check of the secret service may take. A service that D-Bus has to
// start on demand answers well within it; a missing one answers at once with an error.
constexpr int ProbeTimeoutMs = 5000;
const char* const SecretsBusName = "org.freedesktop.secrets";

// Built once and kept static because the schema holds raw pointers into the name strings, so those
// byte arrays must live as long as the schema. Value-initialising s zeroes the attribute entries
// past the six set here, which ends libsecret's attribute list.
const SecretSchema* zerazSchema() {
    static const QByteArray name = LibsecretStore::schemaName().toUtf8();
    static const QList<QByteArray> names = [] {
        QList<QByteArray> list;
        list.append(SecretStore::ClassAttribute.toUtf8());
        list.append(SecretStore::ServiceAttribute.toUtf8());
        list.append(SecretStore::AccessGroupAttribute.toUtf8());
        list.append(SecretStore::AccessibleAttribute.toUtf8());
        list.append(SecretStore::GenericAttribute.toUtf8());
        list.append(SecretStore::AccountAttribute.toUtf8());
        return list;
    }();
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = name.constData();
        s.flags = SECRET_SCHEMA_NONE;
        for (int i = 0; i < names.size(); ++i) {
            s.attributes[i].name = names.at(i).constData();
            s.attributes[i].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        }
        return s;
    }();
    return &schema;
}

// Checks the same six names as the schema. attributesOf uses it to drop any item attribute outside
// the schema before results reach callers or primary-key comparisons.
bool isSchemaAttribute(const QString& name) {
    return name == SecretStore::ClassAttribute || name == SecretStore::ServiceAttribute ||
           name == SecretStore::AccessGroupAttribute || name == SecretStore::AccessibleAttribute ||
           name == SecretStore::GenericAttribute || name == SecretStore::AccountAttribute;
}

struct HashTableDeleter {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using HashTablePtr = std::unique_ptr<GHashTable, HashTableDeleter>;

struct ObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using ServicePtr = std::unique_ptr<SecretService, ObjectDeleter>;

struct ValueDeleter {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueDeleter>;

// A GList of SecretItem references, released with the list.
struct ItemList {
    GList* items = nullptr;
    // g_list_free_full drops each item reference and then the list. Copying is deleted so two
    // owners never free the same list.
    ~ItemList() { g_list_free_full(items, g_object_unref); }
    ItemList() = default;
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;
};

void clearError(GError*& error) {
    if (error != nullptr) {
        g_error_free(error);
        error = nullptr;
    }
}

// Keys and values are duplicated with g_strdup, and the table frees both with g_free. The table
// therefore owns its strings apart from the temporary UTF-8 buffers.
HashTablePtr toHashTable(const SecretAttributes& attributes) {
    HashTablePtr table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        g_hash_table_insert(table.get(), g_strdup(it.key().toUtf8().constData()),
                            g_strdup(it.value().toUtf8().constData()));
    }
    return table;
}

// Returns an empty map when the item has no attribute table. secret_item_get_attributes hands over
// a new reference, hence the unref at the end.
SecretAttributes attributesOf(SecretItem* item) {
    SecretAttributes result;
    GHashTable* table = secret_item_get_attributes(item);
    if (table == nullptr) {
        return result;
    }
    GHashTableIter iter;
    gpointer key = nullptr;
    gpointer value = nullptr;
    g_hash_table_iter_init(&iter, table);
    while (g_hash_table_iter_next(&iter, &key, &value)) {
        const QString name = QString::fromUtf8(static_cast<const char*>(key));
        if (isSchemaAttribute(name)) {
            result.insert(name, QString::fromUtf8(static_cast<const char*>(value)));
        }
    }
    g_hash_table_unref(table);
    return result;
}

// The bytes are passed with their explicit length, so embedded zero bytes are kept.
ValuePtr toSecretValue(const QByteArray& secret) {
    return ValuePtr(secret_value_new(secret.constData(), secret.size(), "text/plain"));
}

// Without an address, GIO would try to autolaunch a new bus through dbus-launch; such a bus
// has no keyring and outlives us. Only an existing session bus counts.
bool sessionBusConfigured() {
    // Either an explicit bus address or the standard per-user socket in the runtime directory
    // counts. With neither, no service is reported.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return true;
    }
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QStringLiteral("/bus"));
}

// True when something answers on the secrets bus name within the probe time. A peer that
// replies with an error about the call itself still answered.
bool secretServiceAnswers() {
    if (!sessionBusConfigured()) {
        return false;
    }
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        clearError(error);
        return false;
    }
    // Peer.Ping is a standard D-Bus interface, so a reply only shows that the name has a
    // responsive owner. A name with no owner makes the call fail with another error, and the probe
    // returns false. A stuck peer is cut off after ProbeTimeoutMs.
    GVariant* reply = g_dbus_connection_call_sync(bus, SecretsBusName, "/org/freedesktop/secrets",
                                                  "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, ProbeTimeoutMs, nullptr, &error);
    g_object_unref(bus);
    if (reply != nullptr) {
        g_variant_unref(reply);
        return true;
    }
    const bool answered = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
                          g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE) ||
                          g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT);
    clearError(error);
    return answered;
}

// The shared libsecret service object, or null when no service answers.
ServicePtr openService() {
    if (!secretServiceAnswers()) {
        return nullptr;
    }
    GError* error = nullptr;
    // secret_service_get_sync gives a reference to a shared object, which ServicePtr releases when
    // the operation ends. On error the null result makes the caller report Unavailable.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    clearError(error);
    return ServicePtr(service);
}

// Only an error counts as failure. No match leaves found.items null with ok true, which callers
// turn into ItemNotFound.
bool search(SecretService* service, const SecretAttributes& query, SecretSearchFlags flags, ItemList& found) {
    GError* error = nullptr;
    const HashTablePtr table = toHashTable(query);
    found.items = secret_service_search_sync(service, zerazSchema(), table.get(), flags, nullptr, &error);
    const bool ok = error == nullptr;
    clearError(error);
    return ok;
}

} // namespace

QString LibsecretStore::schemaName() {
    return QString::fromUtf8(BuildConfig::BundleIdentifier) + QStringLiteral(".KeychainItem");
}

// Runs the same bounded ping that every operation does, without opening a libsecret session.
bool LibsecretStore::isAvailable() {
    return secretServiceAnswers();
}

SecretStoreStatus LibsecretStore::copyMatching(const SecretAttributes& query, QByteArray& secret) {
    const ServicePtr service = openService();
    if (!service) {
        return SecretStoreStatus::Unavailable;
    }
    ItemList found;
    // Without SECRET_SEARCH_ALL libsecret returns the first match only.
    const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
    if (!search(service.get(), query, flags, found)) {
        return SecretStoreStatus::Failed;
    }
    if (found.items == nullptr) {
        return SecretStoreStatus::ItemNotFound;
    }
    // Only the head of the list is read. With LOAD_SECRETS the secret came with the search, and
    // UNLOCK first asked the service to unlock locked items.
    const ValuePtr value(secret_item_get_secret(static_cast<SecretItem*>(found.items->data)));
    if (!value) {
        // The item stayed locked (the unlock prompt was dismissed).
        return SecretStoreStatus::Failed;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    secret = QByteArray(bytes, static_cast<qsizetype>(length));
    return SecretStoreStatus::Success;
}

SecretStoreStatus LibsecretStore::add(const SecretAttributes& attributes, const QByteArray& secret,
                                      const QString& label) {
    const ServicePtr service = openService();
    if (!service) {
        return SecretStoreStatus::Unavailable;
    }
    // The Secret Service replaces an item with identical attributes on store; the keychain
    // refuses a second item with the same primary key. Look first.
    const SecretAttributes key = primaryKey(attributes);
    ItemList existing;
    if (!search(service.get(), key, SECRET_SEARCH_ALL, existing)) {
        return SecretStoreStatus::Failed;
    }
    // A found item has at least the key's attributes. Recomputing its own primary key and
    // comparing for equality counts it as a duplicate only when both keys are the same, not merely
    // overlapping.
    for (GList* node = existing.items; node != nullptr; node = node->next) {
        if (primaryKey(attributesOf(static_cast<SecretItem*>(node->data))) == key) {
            return SecretStoreStatus::DuplicateItem;
        }
    }
    GError* error = nullptr;
    const HashTablePtr table = toHashTable(attributes);
    const ValuePtr value = toSecretValue(secret);
    const gboolean stored =
        secret_service_store_sync(service.get(), zerazSchema(), table.get(), SECRET_COLLECTION_DEFAULT,
                                  label.toUtf8().constData(), value.get(), nullptr, &error);
    clearError(error);
    return stored ? SecretStoreStatus::Success : SecretStoreStatus::Failed;
}

SecretStoreStatus LibsecretStore::update(const SecretAttributes& query, const QByteArray& secret,
                                         const SecretAttributes& changes) {
    const ServicePtr service = openService();
    if (!service) {
        return SecretStoreStatus::Unavailable;
    }
    ItemList found;
    // LOAD_SECRETS is left out because the secrets are only overwritten here.
    const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK);
    if (!search(service.get(), query, flags, found)) {
        return SecretStoreStatus::Failed;
    }
    if (found.items == nullptr) {
        return SecretStoreStatus::ItemNotFound;
    }
    const ValuePtr value = toSecretValue(secret);
    for (GList* node = found.items; node != nullptr; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        GError* error = nullptr;
        // Items are updated one at a time, and a failure stops the loop. Earlier items keep their
        // new secret while later ones are left untouched.
        if (!secret_item_set_secret_sync(item, value.get(), nullptr, &error)) {
            clearError(error);
            return SecretStoreStatus::Failed;
        }
        if (!changes.isEmpty()) {
            // Setting attributes replaces the whole set, so the item's current schema attributes
            // are read first and the changes are merged over them.
            SecretAttributes merged = attributesOf(item);
            merged.insert(changes);
            const HashTablePtr table = toHashTable(merged);
            if (!secret_item_set_attributes_sync(item, zerazSchema(), table.get(), nullptr, &error)) {
                clearError(error);
                return SecretStoreStatus::Failed;
            }
        }
    }
    return SecretStoreStatus::Success;
}

SecretStoreStatus LibsecretStore::remove(const SecretAttributes& query) {
    const ServicePtr service = openService();
    if (!service) {
        return SecretStoreStatus::Unavailable;
    }
    ItemList found;
    const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK);
    if (!search(service.get(), query, flags, found)) {
        return SecretStoreStatus::Failed;
    }
    if (found.items == nullptr) {
        return SecretStoreStatus::ItemNotFound;
    }
    // Deletion also goes item by item and stops at the first failure, leaving the remaining
    // matches in place.
    for (GList* node = found.items; node != nullptr; node = node->next) {
        GError* error = nullptr;
        if (!secret_item_delete_sync(static_cast<SecretItem*>(node->data), nullptr, &error)) {
            clearError(error);
            return SecretStoreStatus::Failed;
        }
    }
    return SecretStoreStatus::Success;
}
