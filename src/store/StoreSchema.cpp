#include "store/StoreSchema.h"

#include "store/CKRecordID.h"

#include <QDateTime>

#include <cstring>

QString StoreSchema::canonicalKeyColumn(const EntityDescription& entity, const QString& attribute) {
    if (entity.name == QLatin1String("CClipboardItem") && attribute == QLatin1String("stringValue")) {
        return QStringLiteral("Z_STRINGKEY");
    }
    return QString();
}

qint64 StoreSchema::canonicalKey(const QString& text) {
    // FNV-1a over the UTF-16 code units of the NFC form: stable across runs and machines.
    const QString normalized = text.normalized(QString::NormalizationForm_C);
    quint64 hash = 14695981039346656037ull;
    for (const QChar c : normalized) {
        const char16_t unit = c.unicode();
        hash ^= static_cast<quint64>(unit & 0xff);
        hash *= 1099511628211ull;
        hash ^= static_cast<quint64>(unit >> 8);
        hash *= 1099511628211ull;
    }
    return static_cast<qint64>(hash);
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
        QStringList columns{primaryKeyColumn() + QStringLiteral(" INTEGER PRIMARY KEY")};
        for (const AttributeDescription& attribute : entity.attributes) {
            columns.append(attribute.name + QLatin1Char(' ') + columnType(attribute.type) +
                           defaultClause(attribute));
            const QString keyColumn = canonicalKeyColumn(entity, attribute.name);
            if (!keyColumn.isEmpty()) {
                columns.append(keyColumn + QStringLiteral(" INTEGER"));
            }
        }
        statements.append(QStringLiteral("CREATE TABLE ") + entity.name + QStringLiteral(" (") +
                          columns.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    // Category lists and cleanup: kind + markedForDeletion, newest first.
    statements.append(QStringLiteral(
        "CREATE INDEX CClipboardItem_kind_marked_date ON CClipboardItem (kind, markedForDeletion, date)"));
    // The recent list (two kinds), newest first, read from the index alone (Z_PK is the
    // tie-break of equal dates); the sync's "markedForDeletion == true".
    statements.append(QStringLiteral(
        "CREATE INDEX CClipboardItem_marked_date ON CClipboardItem (markedForDeletion, date, Z_PK, kind)"));
    // Search: every entry, newest first.
    statements.append(QStringLiteral("CREATE INDEX CClipboardItem_date ON CClipboardItem (date)"));
    // Duplicate lookup of the intake: the newest entry with that text first.
    statements.append(
        QStringLiteral("CREATE INDEX CClipboardItem_stringkey ON CClipboardItem (Z_STRINGKEY, date)"));
    // Sync: record lookup and the upload candidates.
    statements.append(
        QStringLiteral("CREATE INDEX CClipboardItem_recordName ON CClipboardItem (recordName)"));
    statements.append(
        QStringLiteral("CREATE INDEX CClipboardItem_uploaded_kind ON CClipboardItem (isUploaded, kind)"));
    statements.append(QStringLiteral("CREATE INDEX CClipboardLargeData_id ON CClipboardLargeData (id)"));
    // Fixed planner statistics: without them SQLite cannot know that markedForDeletion
    // hardly narrows a search while the text key and record name nearly always single a
    // row out, and it would scan the whole history by date to find one text.
    statements.append(QStringLiteral("ANALYZE sqlite_schema"));
    statements.append(QStringLiteral("DELETE FROM sqlite_stat1"));
    statements.append(
        QStringLiteral("INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES "
                       "('CClipboardItem', 'CClipboardItem_kind_marked_date', '100000 20000 20000 1'), "
                       "('CClipboardItem', 'CClipboardItem_marked_date', '100000 100000 1 1 1'), "
                       "('CClipboardItem', 'CClipboardItem_date', '100000 1'), "
                       "('CClipboardItem', 'CClipboardItem_stringkey', '100000 1 1'), "
                       "('CClipboardItem', 'CClipboardItem_recordName', '100000 1'), "
                       "('CClipboardItem', 'CClipboardItem_uploaded_kind', '100000 50000 20000'), "
                       "('CClipboardLargeData', 'CClipboardLargeData_id', '1000 1')"));
    return statements;
}

QVariant StoreSchema::toStored(const AttributeDescription& attribute, const QVariant& objectValue) {
    if (!objectValue.isValid() || objectValue.isNull()) {
        return QVariant();
    }
    switch (attribute.type) {
    case AttributeType::String:
        return objectValue.toString();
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

QVariant StoreSchema::fromStored(const AttributeDescription& attribute, const QVariant& storedValue) {
    if (!storedValue.isValid() || storedValue.isNull()) {
        return QVariant();
    }
    switch (attribute.type) {
    case AttributeType::String:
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
    case 2: {
        // SQLite's BINARY collation compares the stored bytes; the store is UTF-16LE.
        const QString x = a.toString();
        const QString y = b.toString();
        const qsizetype n = std::min(x.size(), y.size());
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t cx = x.at(i).unicode();
            const char16_t cy = y.at(i).unicode();
            if (cx == cy) {
                continue;
            }
            const int lx = cx & 0xff, ly = cy & 0xff;
            if (lx != ly) {
                return lx < ly ? -1 : 1;
            }
            return (cx >> 8) < (cy >> 8) ? -1 : 1;
        }
        return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
    }
    default: {
        const QByteArray x = a.toByteArray();
        const QByteArray y = b.toByteArray();
        const int c =
            std::memcmp(x.constData(), y.constData(), static_cast<size_t>(std::min(x.size(), y.size())));
        if (c != 0) {
            return c < 0 ? -1 : 1;
        }
        return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
    }
    }
}
