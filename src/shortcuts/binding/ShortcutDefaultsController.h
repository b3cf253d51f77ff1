#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

class UserDefaults;

// Observable access to the user defaults for the shortcut library: values written through
// it reach every object bound to the key at once. Registered defaults are kept in memory
// and answer for keys that hold no stored value; they are never written to the file.
class ShortcutDefaultsController final : public QObject {
    Q_OBJECT
public:
    explicit ShortcutDefaultsController(UserDefaults& userDefaults);

    // The stored value, else the registered default, else invalid.
    QVariant value(const QString& key) const;
    // Writes through at once; an invalid value removes the stored one.
    void setValue(const QString& key, const QVariant& value);
    void registerDefaults(const QHash<QString, QVariant>& defaults);

Q_SIGNALS:
    void valueChanged(const QString& key);

private:
    UserDefaults& m_userDefaults;
    QHash<QString, QVariant> m_registeredDefaults;
};
