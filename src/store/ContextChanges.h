#pragma once

#include <QHash>
#include <QMetaType>
#include <QSet>
#include <QString>

// What one save (or one merge of another context's save) changed: object IDs per entity.
struct ContextChanges {
    QHash<QString, QSet<qint64>> inserted;
    QHash<QString, QSet<qint64>> updated;
    QHash<QString, QSet<qint64>> deleted;

    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty(); }
    bool touches(const QString& entityName) const {
        return inserted.contains(entityName) || updated.contains(entityName) || deleted.contains(entityName);
    }
};
Q_DECLARE_METATYPE(ContextChanges)
