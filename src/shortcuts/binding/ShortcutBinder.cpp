/*
 * Each bound defaults key holds three entries: its action, the shortcut last recorded for it, and
 * the connection that re-reads the stored value. A value change travels from the controller's
 * valueChanged signal through the transformer into setValueForKey. setValueForKey unregisters the
 * previous shortcut before registering the new one. Only keys with an action are accepted, so
 * bindShortcutWithDefaultsKey must come before any value can take effect.
 */
#include "shortcuts/binding/ShortcutBinder.h"

#include "platform/Log.h"
#include "shortcuts/ShortcutMonitor.h"
#include "shortcuts/binding/ShortcutDefaultsController.h"

ShortcutBinder::ShortcutBinder(ShortcutDefaultsController& defaults, ShortcutMonitor* monitor)
    : m_defaults(&defaults), m_monitor(monitor) {}

ShortcutBinder::~ShortcutBinder() {
    const auto keys = m_actions.keys();
    for (const QString& key : keys) {
        unbind(key);
    }
}

ShortcutMonitor* ShortcutBinder::monitor() const {
    return m_monitor;
}

const ShortcutValueTransformer* ShortcutBinder::transformer() const {
    // An explicit object wins over the name. An unknown name gives null, so bound keys read no
    // shortcut and registerDefaultShortcuts does nothing.
    if (m_bindingOptions.transformer != nullptr) {
        return m_bindingOptions.transformer;
    }
    return ShortcutValueTransformer::named(m_bindingOptions.transformerName);
}

void ShortcutBinder::bindShortcutWithDefaultsKey(const QString& defaultsKey, std::function<void()> action) {
    // The action goes in first so that setValueForKey, reached through apply, accepts the key.
    m_actions.insert(defaultsKey, std::move(action));
    // Rebinding drops the previous connection, so one value change runs apply only once.
    unbind(defaultsKey);
    // With no transformer the value reads as none, which unregisters whatever the key held.
    const auto apply = [this, defaultsKey] {
        const ShortcutValueTransformer* reader = transformer();
        const QVariant stored = m_defaults->value(defaultsKey);
        setValueForKey(reader != nullptr ? reader->transformedValue(stored) : std::nullopt, defaultsKey);
    };
    m_bindings.insert(defaultsKey, connect(m_defaults, &ShortcutDefaultsController::valueChanged, this,
                                           [apply, defaultsKey](const QString& changedKey) {
                                               if (changedKey == defaultsKey) {
                                                   apply();
                                               }
                                           }));
    // A binding starts with the value the default holds now.
    apply();
}

void ShortcutBinder::breakBindingWithDefaultsKey(const QString& defaultsKey) {
    ShortcutMonitor* shortcutMonitor = monitor();
    if (const auto it = m_shortcuts.constFind(defaultsKey); it != m_shortcuts.constEnd() && shortcutMonitor) {
        shortcutMonitor->unregisterShortcut(*it);
    }
    // All three entries go, so later value changes and setValueForKey calls for this key are
    // ignored.
    m_shortcuts.remove(defaultsKey);
    m_actions.remove(defaultsKey);
    unbind(defaultsKey);
}

void ShortcutBinder::registerDefaultShortcuts(const QHash<QString, Shortcut>& defaultShortcuts) {
    const ShortcutValueTransformer* writer = transformer();
    if (writer == nullptr) {
        return;
    }
    QHash<QString, QVariant> defaults;
    for (auto it = defaultShortcuts.constBegin(); it != defaultShortcuts.constEnd(); ++it) {
        // Shortcuts are converted to their stored form, so value() returns defaults the same way
        // as user-stored values.
        defaults.insert(it.key(), writer->reverseTransformedValue(it.value()));
    }
    m_defaults->registerDefaults(defaults);
}

std::optional<Shortcut> ShortcutBinder::valueForKey(const QString& defaultsKey) const {
    const auto it = m_shortcuts.constFind(defaultsKey);
    if (!m_actions.contains(defaultsKey) || it == m_shortcuts.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

void ShortcutBinder::setValueForKey(const std::optional<Shortcut>& shortcut, const QString& defaultsKey) {
    if (!m_actions.contains(defaultsKey)) {
        Log::print(QStringLiteral("ShortcutBinder: no action is bound to the key ") + defaultsKey);
        return;
    }
    ShortcutMonitor* shortcutMonitor = monitor();
    // The old shortcut is unregistered even when the new one is equal; it is then registered
    // again.
    if (const auto it = m_shortcuts.constFind(defaultsKey); it != m_shortcuts.constEnd() && shortcutMonitor) {
        shortcutMonitor->unregisterShortcut(*it);
    }
    if (shortcut) {
        m_shortcuts.insert(defaultsKey, *shortcut);
        if (shortcutMonitor != nullptr) {
            // The key records the shortcut whether or not the monitor accepts it.
            shortcutMonitor->registerShortcut(*shortcut, m_actions.value(defaultsKey));
        }
    } else {
        m_shortcuts.remove(defaultsKey);
    }
}

void ShortcutBinder::unbind(const QString& defaultsKey) {
    if (const auto it = m_bindings.find(defaultsKey); it != m_bindings.end()) {
        disconnect(*it);
        m_bindings.erase(it);
    }
}
