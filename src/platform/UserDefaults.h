#pragma once

#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

// The process-wide key-value store of settings and small application state: an INI file
// at $XDG_CONFIG_HOME/<BundleIdentifier>/zeraz.conf. Every write and removal is forced
// to disk at once when asked to (synchronize).
class UserDefaults final {
public:
    explicit UserDefaults(const QString& filePath);
    ~UserDefaults();

    static UserDefaults& standard();
    static QString standardFilePath();
    // Points the standard store at another file (tests, isolated runs).
    static void resetStandardForTesting(const QString& filePath);

    QVariant object(const QString& key) const;
    void setObject(const QString& key, const QVariant& value);
    void removeObject(const QString& key);
    void synchronize();
    QString filePath() const;

private:
    std::unique_ptr<QSettings> m_settings;
};
