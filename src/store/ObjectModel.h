#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// The attribute types the store knows. Booleans are stored as the numbers 0 and 1,
// dates as milliseconds since the epoch (UTC).
enum class AttributeType { String, Binary, Date, Integer, Boolean };

struct AttributeDescription {
    QString name;
    AttributeType type;
    QVariant defaultValue;
};

struct EntityDescription {
    QString name;
    QList<AttributeDescription> attributes;

    const AttributeDescription* attribute(const QString& name) const;
    // Position of the attribute in declaration order, or -1.
    int indexOf(const QString& name) const;
};

// A named set of entities; a table per entity, a column per attribute.
class ObjectModel final {
public:
    ObjectModel(QString name, QList<EntityDescription> entities);

    QString name() const { return m_name; }
    const QList<EntityDescription>& entities() const { return m_entities; }
    const EntityDescription* entity(const QString& name) const;

    // The model "Clipboards": CClipboardItem and CClipboardLargeData.
    static const ObjectModel& clipboards();

private:
    QString m_name;
    QList<EntityDescription> m_entities;
};
