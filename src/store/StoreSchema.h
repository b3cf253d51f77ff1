#pragma once

#include "store/ObjectModel.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// How entities map onto SQLite: table per entity, column per attribute, the integer
// primary key, hidden helper columns, indexes and the stored form of each value type.
class StoreSchema final {
public:
    static QString primaryKeyColumn() { return QStringLiteral("Z_PK"); }

    // Name of the hidden column that holds the canonical key of a text attribute (a hash
    // of its NFC form, so that equality lookups use an index and find a decomposed text
    // stored composed, and the other way round); empty when the attribute has none.
    static QString canonicalKeyColumn(const EntityDescription& entity, const QString& attribute);
    static qint64 canonicalKey(const QString& text);

    // Statements that create the current schema from nothing.
    static QStringList createStatements(const ObjectModel& model);

    // Value in object form (see ManagedObject) -> the value bound to SQLite, and back.
    static QVariant toStored(const AttributeDescription& attribute, const QVariant& objectValue);
    static QVariant fromStored(const AttributeDescription& attribute, const QVariant& storedValue);
    // Orders stored values the way SQLite does (NULL first, numbers, texts by their
    // UTF-16LE bytes, blobs by bytes).
    static int compareStored(const QVariant& a, const QVariant& b);
};
