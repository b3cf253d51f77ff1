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

    // SQL expression of the key under which an index finds a text attribute by canonical
    // equality (a hash of its NFC form, so that a decomposed text stored composed is found,
    // and the other way round); empty when the attribute has no such index.
    static QString canonicalKeyExpression(const EntityDescription& entity, const QString& attribute);

    // The full-text index over the folded text of CClipboardItem.stringValue (trigrams, no
    // positions), kept in step by triggers. Protected entries never enter it.
    static QString searchTable() { return QStringLiteral("CClipboardItemSearch"); }
    static bool hasSearchIndex(const EntityDescription& entity, const QString& attribute);
    static constexpr int protectedKind = 4;

    // Statements that create the current schema from nothing.
    static QStringList createStatements(const ObjectModel& model);
    // Statements that create the indexes, the search index and its triggers (run after the
    // tables are filled when a store is converted).
    static QStringList indexStatements();

    // Value in object form (see ManagedObject) -> the value bound to SQLite, and back.
    static QVariant toStored(const AttributeDescription& attribute, const QVariant& objectValue);
    static QVariant fromStored(const AttributeDescription& attribute, const QVariant& storedValue);
    // A text in stored form: as text, or, when it holds an unpaired surrogate (which UTF-8
    // cannot carry), as a blob of its UTF-16LE units, so that it comes back unchanged.
    static QVariant textToStored(const QString& text);
    // Orders stored values the way SQLite does (NULL first, numbers, texts by their
    // UTF-8 bytes, that is by code points, blobs by bytes).
    static int compareStored(const QVariant& a, const QVariant& b);
};
