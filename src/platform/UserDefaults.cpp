/*
 * Wraps a QSettings INI file as a key-value store and keeps a process-wide instance that is
 * created lazily. standard() builds that instance on first use from standardFilePath().
 * resetStandardForTesting replaces the instance and destroys the previous store, so references
 * returned by earlier standard() calls must not be used after a reset.
 */
#include "platform/UserDefaults.h"

#include "config/BuildConfig.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {
std::unique_ptr<UserDefaults>& standardInstance() {
    static std::unique_ptr<UserDefaults> instance;
    return instance;
}
} // namespace

UserDefaults::UserDefaults(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

UserDefaults::~UserDefaults() = default;

QString UserDefaults::standardFilePath() {
    // The folder comes from QStandardPaths, so its test mode moves this file too, unlike the
    // folders in XdgPaths.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(QString::fromLatin1(BuildConfig::BundleIdentifier) + QStringLiteral("/zeraz.conf"));
}

UserDefaults& UserDefaults::standard() {
    auto& instance = standardInstance();
    if (!instance) {
        instance = std::make_unique<UserDefaults>(standardFilePath());
    }
    return *instance;
}

void UserDefaults::resetStandardForTesting(const QString& filePath) {
    standardInstance() = std::make_unique<UserDefaults>(filePath);
}

// A key that is missing gives an invalid QVariant.
QVariant UserDefaults::object(const QString& key) const {
    return m_settings->value(key);
}

void UserDefaults::setObject(const QString& key, const QVariant& value) {
    m_settings->setValue(key, value);
}

void UserDefaults::removeObject(const QString& key) {
    m_settings->remove(key);
}

// Writes pending changes to the file and reads in changes made by others; until then a write may
// live only in memory.
void UserDefaults::synchronize() {
    m_settings->sync();
}

QString UserDefaults::filePath() const {
    return m_settings->fileName();
}
