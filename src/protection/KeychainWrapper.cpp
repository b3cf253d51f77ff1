/*
 * Keeps short strings in the secret store under attribute sets built by query, and converts them
 * strictly to and from UTF-8. The byte buffers that carried a secret are zero-filled afterwards.
 * readString and removeItem pass the query unchanged; writeString tries add first and falls back
 * to update when the store reports a duplicate.
 */
#include "protection/KeychainWrapper.h"

#include "config/BuildConfig.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Strict UTF-8: a string with unpaired surrogates cannot be encoded.
std::optional<QByteArray> encodeUtf8(const QString& text) {
    // Stateless, so hasError reflects this call alone; a lone surrogate such as U+D800 sets it.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError()) {
        // The partial encoding is zeroed before it is dropped.
        bytes.fill('\0');
        return std::nullopt;
    }
    return bytes;
}

std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // Malformed input, e.g. a lone 0xFF byte, yields none rather than replacement characters.
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

// Secrets leave our buffers as soon as they are no longer needed.
void scrub(QByteArray& bytes) {
    // Zeroed before clear so the contents are overwritten before the buffer is released.
    bytes.fill('\0');
    bytes.clear();
}

} // namespace

KeychainWrapper::KeychainWrapper(QString serviceName, std::optional<QString> accessGroup, SecretStore& store)
    : m_serviceName(std::move(serviceName)), m_accessGroup(std::move(accessGroup)), m_store(store) {}

QString KeychainWrapper::applicationServiceName() {
    return QString::fromUtf8(BuildConfig::BundleIdentifier);
}

bool KeychainWrapper::isAvailable() const {
    return m_store.isAvailable();
}

SecretAttributes KeychainWrapper::query(const QString& key,
                                        std::optional<KeychainItemAccessibility> accessibility) const {
    SecretAttributes attributes;
    attributes.insert(SecretStore::ClassAttribute, SecretStore::GenericPasswordClass);
    attributes.insert(SecretStore::ServiceAttribute, m_serviceName);
    if (m_accessGroup) {
        attributes.insert(SecretStore::AccessGroupAttribute, *m_accessGroup);
    }
    if (accessibility) {
        // Only when given: without a level the query says nothing about accessibility.
        attributes.insert(SecretStore::AccessibleAttribute, keychainItemAccessibilityName(*accessibility));
    }
    // The key goes into both generic and account.
    attributes.insert(SecretStore::GenericAttribute, key);
    attributes.insert(SecretStore::AccountAttribute, key);
    return attributes;
}

std::optional<QString>
KeychainWrapper::readString(const QString& key,
                            std::optional<KeychainItemAccessibility> accessibility) const {
    QByteArray bytes;
    if (m_store.copyMatching(query(key, accessibility), bytes) != SecretStoreStatus::Success) {
        return std::nullopt;
    }
    std::optional<QString> value = decodeUtf8(bytes);
    // Scrubbed after a successful decode and after a failed one alike; only the decoded copy
    // survives.
    scrub(bytes);
    return value;
}

bool KeychainWrapper::writeString(const QString& value, const QString& key,
                                  std::optional<KeychainItemAccessibility> accessibility) {
    std::optional<QByteArray> bytes = encodeUtf8(value);
    if (!bytes) {
        return false;
    }
    SecretAttributes attributes = query(key, accessibility);
    // A new item always carries a level, whenUnlocked unless the caller gave one.
    attributes.insert(SecretStore::AccessibleAttribute, keychainItemAccessibilityName(accessibility.value_or(
                                                            KeychainItemAccessibility::whenUnlocked)));
    // e.g. service "app" and key "pin" give the label "app (pin)".
    const QString label = m_serviceName + QStringLiteral(" (") + key + QLatin1Char(')');
    SecretStoreStatus status = m_store.add(attributes, *bytes, label);
    if (status == SecretStoreStatus::DuplicateItem) {
        SecretAttributes changes;
        if (accessibility) {
            changes.insert(SecretStore::AccessibleAttribute, keychainItemAccessibilityName(*accessibility));
        }
        // The existing item is found with the caller's query, so with no level it is not filtered
        // by accessibility, and its level changes only when one was given.
        status = m_store.update(query(key, accessibility), *bytes, changes);
    }
    scrub(*bytes);
    return status == SecretStoreStatus::Success;
}

bool KeychainWrapper::removeItem(const QString& key, std::optional<KeychainItemAccessibility> accessibility) {
    return m_store.remove(query(key, accessibility)) == SecretStoreStatus::Success;
}
