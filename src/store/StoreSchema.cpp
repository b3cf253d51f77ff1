/*
 * Describes the store's SQLite layout and converts between object values and stored values.
 * createStatements makes one table per entity and appends indexStatements: partial indexes, a
 * contentless search table with the triggers that keep it current, and fixed planner statistics.
 * toStored and fromStored convert attribute values both ways, with textToStored keeping a text
 * that holds an unpaired surrogate as raw code units. compareStored orders stored values the way
 * SQLite sorts them, so in-memory ordering agrees with SQL.
 */
#include "store/StoreSchema.h"

#include "store/CKRecordID.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

// Only CClipboardItem.stringValue has a key expression, and its text must stay identical to the
// CClipboardItem_textkey index expression, since SQLite uses an expression index only for the same
// expression. Every other pair gets an empty string.
QString StoreSchema::canonicalKeyExpression(const EntityDescription& entity, const QString& attribute) {
    if (entity.name == QLatin1String("CClipboardItem") && attribute == QLatin1String("stringValue")) {
        return QStringLiteral("zeraz_textkey(stringValue)");
    }
    return QString();
}

bool StoreSchema::hasSearchIndex(const EntityDescription& entity, const QString& attribute) {
    return entity.name == QLatin1String("CClipboardItem") && attribute == QLatin1String("stringValue");
}

namespace {
QString columnType(AttributeType type) {
    switch (type) {
    case AttributeType::String:
        return QStringLiteral("TEXT");
    case AttributeType::Binary:
        return QStringLiteral("BLOB");
    case AttributeType::Date:
    case AttributeType::Integer:
    case AttributeType::Boolean:
        return QStringLiteral("INTEGER");
    }
    return QStringLiteral("BLOB");
}

// A default goes through toStored and is written as an integer literal: a Boolean default of true
// gives " NOT NULL DEFAULT 1", a Date its milliseconds since the epoch.
QString defaultClause(const AttributeDescription& attribute) {
    if (!attribute.defaultValue.isValid()) {
        return QString();
    }
    const QVariant stored = StoreSchema::toStored(attribute, attribute.defaultValue);
    return QStringLiteral(" NOT NULL DEFAULT ") + QString::number(stored.toLongLong());
}
} // namespace

QStringList StoreSchema::createStatements(const ObjectModel& model) {
    QStringList statements;
    for (const EntityDescription& entity : model.entities()) {
        // INTEGER PRIMARY KEY makes Z_PK the rowid, which the search table's rowid mirrors.
        QStringList columns{primaryKeyColumn() + QStringLiteral(" INTEGER PRIMARY KEY")};
        for (const AttributeDescription& attribute : entity.attributes) {
            columns.append(attribute.name + QLatin1Char(' ') + columnType(attribute.type) +
                           defaultClause(attribute));
        }
        statements.append(QStringLiteral("CREATE TABLE ") + entity.name + QStringLiteral(" (") +
                          columns.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    return statements + indexStatements();
}

// Every query compiles its booleans and kinds to literals (see Predicate::toSql), so that
// SQLite can prove that a partial index covers it.
QStringList StoreSchema::indexStatements() {
    QStringList statements;
    // Category lists, searches and cleanup: the live entries newest first, read from the index
    // alone (Z_PK is the tie-break of equal dates, kind the category).
    statements.append(QStringLiteral("CREATE INDEX CClipboardItem_date ON CClipboardItem (date, Z_PK, kind) "
                                     "WHERE markedForDeletion = 0"));
    // The kinds that hold few entries get their own small lists.
    for (const int kind : {2, 3, protectedKind}) {
        // k is both the name suffix and the literal: kind 2 gives CClipboardItem_kind2 with WHERE
        // markedForDeletion = 0 AND kind = 2.
        const QString k = QString::number(kind);
        statements.append(
            QStringLiteral("CREATE INDEX CClipboardItem_kind") + k +
            QStringLiteral(" ON CClipboardItem (date, Z_PK) WHERE markedForDeletion = 0 AND kind = ") + k);
    }
    // Duplicate lookup of the intake: a 32-bit key of the text (about 13 bytes a row).
    statements.append(QStringLiteral("CREATE INDEX CClipboardItem_textkey ON CClipboardItem "
                                     "(zeraz_textkey(stringValue)) WHERE markedForDeletion = 0"));
    // Sync: record lookup, upload candidates and pending deletions, all rare among the rows.
    statements.append(QStringLiteral("CREATE INDEX CClipboardItem_recordName ON CClipboardItem (recordName) "
                                     "WHERE recordName IS NOT NULL"));
    statements.append(
        QStringLiteral("CREATE INDEX CClipboardItem_upload ON CClipboardItem (kind) "
                       "WHERE isUploaded = 0 AND (kind = 1 OR kind = 2 OR kind = 3 OR kind = 4)"));
    statements.append(QStringLiteral("CREATE INDEX CClipboardItem_marked ON CClipboardItem (date) "
                                     "WHERE markedForDeletion = 1"));
    statements.append(QStringLiteral("CREATE INDEX CClipboardLargeData_id ON CClipboardLargeData (id)"));

    // Search: trigrams of the folded text, without positions (a match is confirmed against the
    // text itself) and without its own copy of the text. Deleting from such a table needs the
    // folded text the row was indexed with, which the triggers compute again from the old row.
    const QString fts = searchTable();
    // content='' makes the table contentless, so the triggers set its rowid to Z_PK themselves,
    // and a delete must supply the indexed text again. The tokenizer can stay case-sensitive
    // because zeraz_fold has already folded case and accents.
    statements.append(QStringLiteral("CREATE VIRTUAL TABLE ") + fts +
                      QStringLiteral(" USING fts5(folded, content='', detail=none, columnsize=0, "
                                     "tokenize='trigram case_sensitive 1')"));
    // %1 becomes new or old. Rows of kind 4 and rows without text stay out of the index; IS NOT
    // treats a null kind as not 4, so such a row is indexed.
    const QString indexed = QStringLiteral("%1.kind IS NOT 4 AND %1.stringValue IS NOT NULL");
    const QString add = QStringLiteral("INSERT INTO ") + fts +
                        QStringLiteral(" (rowid, folded) VALUES (new.Z_PK, zeraz_fold(new.stringValue)); ");
    // Inserting 'delete' into the column named like the table is FTS5's delete command. zeraz_fold
    // is deterministic, so refolding the old text reproduces the tokens that were added.
    const QString remove =
        QStringLiteral("INSERT INTO ") + fts + QStringLiteral(" (") + fts +
        QStringLiteral(", rowid, folded) VALUES ('delete', old.Z_PK, zeraz_fold(old.stringValue)); ");
    statements.append(
        QStringLiteral("CREATE TRIGGER CClipboardItemSearch_insert AFTER INSERT ON CClipboardItem "
                       "WHEN ") +
        indexed.arg(QStringLiteral("new")) + QStringLiteral(" BEGIN ") + add + QStringLiteral("END"));
    statements.append(
        QStringLiteral("CREATE TRIGGER CClipboardItemSearch_delete AFTER DELETE ON CClipboardItem "
                       "WHEN ") +
        indexed.arg(QStringLiteral("old")) + QStringLiteral(" BEGIN ") + remove + QStringLiteral("END"));
    // An update that changes the text, or moves the entry into or out of the protected kind.
    const QString changed = QStringLiteral("(old.stringValue IS NOT new.stringValue OR (old.kind IS 4) IS "
                                           "NOT (new.kind IS 4) OR old.Z_PK IS NOT new.Z_PK)");
    // An update is split into a remove guarded by the old row and an add guarded by the new one.
    // Example: kind goes from 1 to 4 with the same text. changed is true, since (old.kind IS 4) is
    // 0 and (new.kind IS 4) is 1. The remove fires and the add does not. Updates touching only
    // other columns, such as date, fire neither.
    statements.append(QStringLiteral("CREATE TRIGGER CClipboardItemSearch_update_remove AFTER UPDATE OF "
                                     "stringValue, kind, Z_PK ON CClipboardItem WHEN ") +
                      indexed.arg(QStringLiteral("old")) + QStringLiteral(" AND ") + changed +
                      QStringLiteral(" BEGIN ") + remove + QStringLiteral("END"));
    statements.append(QStringLiteral("CREATE TRIGGER CClipboardItemSearch_update_add AFTER UPDATE OF "
                                     "stringValue, kind, Z_PK ON CClipboardItem WHEN ") +
                      indexed.arg(QStringLiteral("new")) + QStringLiteral(" AND ") + changed +
                      QStringLiteral(" BEGIN ") + add + QStringLiteral("END"));

    // Fixed planner statistics: without them SQLite cannot know that the text key and the
    // record name nearly always single a row out, and it would scan the history by date to
    // find one text.
    statements.append(QStringLiteral("ANALYZE sqlite_schema"));
    // ANALYZE sqlite_schema creates sqlite_stat1 without scanning any user table; its rows are
    // then replaced by the fixed ones below.
    statements.append(QStringLiteral("DELETE FROM sqlite_stat1"));
    // Each stat is an estimated index row count, then the average number of rows per distinct
    // value of its leading columns: '100000 1' says one text key picks out about one row of
    // 100000.
    statements.append(QStringLiteral("INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES "
                                     "('CClipboardItem', 'CClipboardItem_date', '100000 1 1 1'), "
                                     "('CClipboardItem', 'CClipboardItem_kind2', '1000 1 1'), "
                                     "('CClipboardItem', 'CClipboardItem_kind3', '1000 1 1'), "
                                     "('CClipboardItem', 'CClipboardItem_kind4', '1000 1 1'), "
                                     "('CClipboardItem', 'CClipboardItem_textkey', '100000 1'), "
                                     "('CClipboardItem', 'CClipboardItem_recordName', '1000 1'), "
                                     "('CClipboardItem', 'CClipboardItem_upload', '100 25'), "
                                     "('CClipboardItem', 'CClipboardItem_marked', '10 1'), "
                                     "('CClipboardLargeData', 'CClipboardLargeData_id', '1000 1')"));
    return statements;
}

// A pair is a high unit (D800–DBFF) directly followed by a low one (DC00–DFFF). Any other
// surrogate returns the whole text as raw bytes, two per code unit; otherwise the QString is
// returned and stored as text. Example: "a" plus a lone D800 gives a 4-byte blob, while "a" plus
// D83D DE00 stays a text.
QVariant StoreSchema::textToStored(const QString& text) {
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit < 0xd800 || unit > 0xdfff) {
            continue;
        }
        if (unit <= 0xdbff && i + 1 < size && units[i + 1] >= 0xdc00 && units[i + 1] <= 0xdfff) {
            ++i; // a proper pair
            continue;
        }
        return QByteArray(reinterpret_cast<const char*>(units), size * 2);
    }
    return text;
}

// Null or invalid values become a null QVariant whatever the type. Booleans become 0 or 1, the
// literals that index conditions such as markedForDeletion = 0 compare against.
QVariant StoreSchema::toStored(const AttributeDescription& attribute, const QVariant& objectValue) {
    if (!objectValue.isValid() || objectValue.isNull()) {
        return QVariant();
    }
    switch (attribute.type) {
    case AttributeType::String:
        return textToStored(objectValue.toString());
    case AttributeType::Binary:
        if (objectValue.metaType() == QMetaType::fromType<CKRecordID>()) {
            return CKRecordIDTransformer::transformedValue(objectValue.value<CKRecordID>());
        }
        return objectValue.toByteArray();
    case AttributeType::Date:
        return QVariant(objectValue.toDateTime().toMSecsSinceEpoch());
    case AttributeType::Integer:
        return QVariant(objectValue.toLongLong());
    case AttributeType::Boolean:
        return QVariant(static_cast<qint64>(objectValue.toBool() ? 1 : 0));
    }
    return QVariant();
}

// Reverses toStored: a blob for a String attribute is read back as UTF-16 code units, restoring
// its unpaired surrogate. A recordID blob that fails to decode gives an invalid QVariant, and
// dates come back in UTC.
QVariant StoreSchema::fromStored(const AttributeDescription& attribute, const QVariant& storedValue) {
    if (!storedValue.isValid() || storedValue.isNull()) {
        return QVariant();
    }
    switch (attribute.type) {
    case AttributeType::String:
        if (storedValue.metaType().id() == QMetaType::QByteArray) {
            const QByteArray units = storedValue.toByteArray();
            return QString::fromUtf16(reinterpret_cast<const char16_t*>(units.constData()), units.size() / 2);
        }
        return storedValue.toString();
    case AttributeType::Binary:
        if (attribute.name == QLatin1String("recordID")) {
            const std::optional<CKRecordID> decoded =
                CKRecordIDTransformer::reverseTransformedValue(storedValue.toByteArray());
            return decoded ? QVariant::fromValue(*decoded) : QVariant();
        }
        return storedValue.toByteArray();
    case AttributeType::Date:
        return QDateTime::fromMSecsSinceEpoch(storedValue.toLongLong(), Qt::UTC);
    case AttributeType::Integer:
        return QVariant(storedValue.toLongLong());
    case AttributeType::Boolean:
        return QVariant(storedValue.toLongLong() != 0);
    }
    return QVariant();
}

namespace {
// Ranks follow SQLite's order of storage classes: null, then numbers (integers, dates, booleans),
// then text, then blobs.
int rank(const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return 0;
    }
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return 2;
    case QMetaType::QByteArray:
        return 3;
    default:
        return 1;
    }
}
} // namespace

// Returns -1, 0 or 1; values of different ranks compare by rank alone, so any text sorts after any
// number.
int StoreSchema::compareStored(const QVariant& a, const QVariant& b) {
    const int rankA = rank(a);
    const int rankB = rank(b);
    if (rankA != rankB) {
        return rankA < rankB ? -1 : 1;
    }
    switch (rankA) {
    case 0:
        return 0;
    case 1: {
        const qint64 x = a.toLongLong();
        const qint64 y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Code points, not UTF-16 units, matter above U+FFFF: U+FFFF sorts before U+10000 here, as in
    // UTF-8, although its unit FFFF is greater than the surrogate D800.
    case 2: {
        // SQLite's BINARY collation compares the stored UTF-8 bytes, which is code point order.
        const QList<uint> x = a.toString().toUcs4();
        const QList<uint> y = b.toString().toUcs4();
        const auto [ix, iy] = std::mismatch(x.begin(), x.end(), y.begin(), y.end());
        // When both iterators are inside their lists, a differing code point decides; otherwise
        // one list is a prefix of the other and the shorter sorts first, e.g. "ab" before "abc".
        if (ix != x.end() && iy != y.end()) {
            return *ix < *iy ? -1 : 1;
        }
        return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
    }
    default: {
        const QByteArray x = a.toByteArray();
        const QByteArray y = b.toByteArray();
        // Blobs compare bytewise over their common length, then by length, like texts above.
        const int c =
            std::memcmp(x.constData(), y.constData(), static_cast<size_t>(std::min(x.size(), y.size())));
        if (c != 0) {
            return c < 0 ? -1 : 1;
        }
        return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
    }
    }
}
