/*
 * Layers in-memory registered defaults under the stored user defaults and emits valueChanged only
 * when a key's effective value changes.
 */
#include "shortcuts/binding/ShortcutDefaultsController.h"

#include "platform/UserDefaults.h"

ShortcutDefaultsController::ShortcutDefaultsController(UserDefaults& userDefaults)
    : m_userDefaults(userDefaults) {}

QVariant ShortcutDefaultsController::value(const QString& key) const {
    const QVariant stored = m_userDefaults.object(key);
    return stored.isValid() ? stored : m_registeredDefaults.value(key);
}

void ShortcutDefaultsController::setValue(const QString& key, const QVariant& value) {
    // Because effective values are compared, writing the same value emits nothing. So does
    // removing a stored value equal to the registered default.
    const QVariant before = this->value(key);
    UserDefaults& defaults = m_userDefaults;
    if (value.isValid()) {
        defaults.setObject(key, value);
    } else {
        defaults.removeObject(key);
    }
    defaults.synchronize();
    if (this->value(key) != before) {
        Q_EMIT valueChanged(key);
    }
}

void ShortcutDefaultsController::registerDefaults(const QHash<QString, QVariant>& defaults) {
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
        const QVariant before = value(it.key());
        m_registeredDefaults.insert(it.key(), it.value());
        // A default registered under a stored value changes nothing visible, so no signal is
        // emitted.
        if (value(it.key()) != before) {
            Q_EMIT valueChanged(it.key());
        }
    }
}
