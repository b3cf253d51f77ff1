#pragma once

#include "shortcuts/Shortcut.h"
#include "shortcuts/binding/ShortcutValueTransformer.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ShortcutDefaultsController;
class ShortcutMonitor;

// Keeps named actions bound to shortcuts stored in the user defaults: whenever the stored
// value of a bound key changes, the old combination is unregistered and the new one is
// registered with the action.
class ShortcutBinder final : public QObject {
    Q_OBJECT
public:
    // How stored values are read: a transformer object, else the one registered under a name.
    struct BindingOptions {
        const ShortcutValueTransformer* transformer = nullptr;
        QString transformerName = QString::fromLatin1(ShortcutValueTransformer::KeyedArchiveName);
    };

    // `monitor` null: there are no global shortcuts, nothing is registered.
    ShortcutBinder(ShortcutDefaultsController& defaults, ShortcutMonitor* monitor);
    ~ShortcutBinder() override;

    const BindingOptions& bindingOptions() const { return m_bindingOptions; }
    void setBindingOptions(BindingOptions options) { m_bindingOptions = std::move(options); }

    void bindShortcutWithDefaultsKey(const QString& defaultsKey, std::function<void()> action);
    void breakBindingWithDefaultsKey(const QString& defaultsKey);
    // Registers each shortcut as the default value (not a stored value) of its key.
    void registerDefaultShortcuts(const QHash<QString, Shortcut>& defaultShortcuts);
    bool isRegisteredAction(const QString& defaultsKey) const { return m_actions.contains(defaultsKey); }

    // The shortcut registered for a bound key; none for any other key.
    std::optional<Shortcut> valueForKey(const QString& defaultsKey) const;
    // Re-registers a bound key with a new shortcut (none: unregisters). Other keys are ignored.
    void setValueForKey(const std::optional<Shortcut>& shortcut, const QString& defaultsKey);

private:
    const ShortcutValueTransformer* transformer() const;
    ShortcutMonitor* monitor() const;
    void unbind(const QString& defaultsKey);

    ShortcutDefaultsController* m_defaults;
    ShortcutMonitor* m_monitor;
    BindingOptions m_bindingOptions;
    QHash<QString, std::function<void()>> m_actions;
    QHash<QString, Shortcut> m_shortcuts;
    QHash<QString, QMetaObject::Connection> m_bindings;
};
