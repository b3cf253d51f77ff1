#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

// A desktop's own global shortcuts, for sessions where an application cannot grab keys
// itself (Wayland): the application names its shortcuts and proposes a trigger for each;
// the desktop binds them as it sees fit (it may ask the user) and reports their presses.
class GlobalShortcuts : public QObject {
    Q_OBJECT
public:
    struct Shortcut {
        QString id;
        QString description;
        // In the form of the desktop shortcuts specification, e.g. "ALT+v" or "CTRL+SHIFT+v".
        QString preferredTrigger;
    };

    using QObject::QObject;

    // Replaces whatever was bound before by `shortcuts`. Answers with bound() or unavailable().
    virtual void bind(const QList<Shortcut>& shortcuts) = 0;

Q_SIGNALS:
    // The shortcuts are bound; `triggers` says, per id, what the desktop bound it to
    // (empty when it did not say).
    void bound(const QMap<QString, QString>& triggers);
    // The desktop offers no global shortcuts, or refused them; `reason` says why.
    void unavailable(const QString& reason);
    void activated(const QString& id);
};
