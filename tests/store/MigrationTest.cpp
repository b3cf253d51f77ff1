/*
 * Writes a schema-version-1 store by hand with raw SQL, as UTF-16 with user_version 1, then opens
 * the repository on it and checks the conversion. The first test covers every kind, a marked
 * entry, a large entry with its large-data row, an unpaired surrogate and an embedded NUL. It
 * expects version 2 in UTF-8 and WAL mode, no leftover side files, every field intact, lookup by
 * text, the large data and the search index. The second test sets up a conversion stopped midway
 * and expects it to be redone from the backup. writeVersion1Store drops the fixture's repository,
 * so openRepository must follow it.
 */
#include "StoreFixture.h"

#include "store/CKRecordID.h"
#include "store/PersistentStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// The schema that zeraz wrote before texts moved to UTF-8.
const char* const version1Schema[] = {
    "PRAGMA encoding = 'UTF-16le'",
    "CREATE TABLE CClipboardItem (Z_PK INTEGER PRIMARY KEY, id TEXT, data BLOB, date INTEGER, notes TEXT, "
    "rtfValue TEXT, stringValue TEXT, Z_STRINGKEY INTEGER, kind INTEGER, hasLargeData INTEGER, "
    "markedForDeletion INTEGER NOT NULL DEFAULT 0, isUploaded INTEGER NOT NULL DEFAULT 0, recordID BLOB, "
    "recordName TEXT)",
    "CREATE TABLE CClipboardLargeData (Z_PK INTEGER PRIMARY KEY, id TEXT, data BLOB, rtfValue TEXT, "
    "stringValue TEXT)",
    "CREATE INDEX CClipboardItem_kind_marked_date ON CClipboardItem (kind, markedForDeletion, date)",
    "CREATE INDEX CClipboardItem_marked_date ON CClipboardItem (markedForDeletion, date, Z_PK, kind)",
    "CREATE INDEX CClipboardItem_date ON CClipboardItem (date)",
    "CREATE INDEX CClipboardItem_stringkey ON CClipboardItem (Z_STRINGKEY, date)",
    "CREATE INDEX CClipboardItem_recordName ON CClipboardItem (recordName)",
    "CREATE INDEX CClipboardItem_uploaded_kind ON CClipboardItem (isUploaded, kind)",
    "CREATE INDEX CClipboardLargeData_id ON CClipboardLargeData (id)",
    "PRAGMA user_version = 1",
};

// One version-1 row: the text, the kind code, the date in milliseconds since the epoch, the two
// flags, an optional RTF text and, when not empty, the id of its large-data row.
struct Entry {
    QString text;
    int kind;
    qint64 date;
    bool marked = false;
    bool uploaded = false;
    QString rtf;
    QString largeID;
};

QString storePath(const TestEnvironment& env) {
    return env.dataHome() + QStringLiteral("/io.github.zeraz/Clipboards.sqlite");
}

// Returns the first column of the first row as text, or "<error>" when the query fails or yields
// no row, so a check compares strings instead of crashing.
QString scalar(QSqlDatabase db, const QString& sql) {
    QSqlQuery query(db);
    return query.exec(sql) && query.next() ? query.value(0).toString() : QStringLiteral("<error>");
}
} // namespace

class MigrationTest : public StoreFixture {
protected:
    // Writes a version 1 store with these entries (and one large-data record per large entry).
    void writeVersion1Store(const QList<Entry>& entries, const QString& largeText, const QString& largeRtf) {
        // Drops the fixture's repository so that the next openRepository starts from the file
        // written here.
        m_repository.reset();
        QDir().mkpath(QFileInfo(storePath(m_env)).path());
        {
            // A separately named connection, removed before returning, so it does not share the
            // repository's connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v1"));
            db.setDatabaseName(storePath(m_env));
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            for (const char* statement : version1Schema) {
                ASSERT_TRUE(query.exec(QString::fromLatin1(statement)))
                    << query.lastError().text().toStdString();
            }
            // Z_STRINGKEY is the same constant in every row, so finding entries by text later
            // depends on the key the conversion builds.
            ASSERT_TRUE(query.prepare(QStringLiteral("INSERT INTO CClipboardItem (id, date, rtfValue, "
                                                     "stringValue, Z_STRINGKEY, kind, hasLargeData, "
                                                     "markedForDeletion, isUploaded, recordID, recordName) "
                                                     "VALUES (?, ?, ?, ?, 7, ?, ?, ?, ?, ?, ?)")));
            for (const Entry& e : entries) {
                const bool large = !e.largeID.isEmpty();
                // A null string value, so these columns are stored as SQL NULL.
                const QVariant none(QMetaType::fromType<QString>());
                query.addBindValue(large ? QVariant(e.largeID) : none);
                query.addBindValue(e.date);
                query.addBindValue(e.rtf.isEmpty() ? none : QVariant(e.rtf));
                query.addBindValue(e.text);
                query.addBindValue(e.kind);
                query.addBindValue(large ? 1 : 0);
                query.addBindValue(e.marked ? 1 : 0);
                query.addBindValue(e.uploaded ? 1 : 0);
                // Uploaded entries get a serialized record identifier named after the first 8
                // characters of their text, repeated in recordName.
                query.addBindValue(e.uploaded ? QVariant(CKRecordIDTransformer::transformedValue(
                                                    CKRecordID{QStringLiteral("VLCloudKit"), e.text.left(8)}))
                                              : QVariant(QMetaType::fromType<QByteArray>()));
                query.addBindValue(e.uploaded ? QVariant(e.text.left(8)) : none);
                ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
                // Each large entry gets a large-data row under the same id, and all such rows
                // share the given text and RTF.
                if (large) {
                    QSqlQuery largeData(db);
                    ASSERT_TRUE(largeData.prepare(QStringLiteral(
                        "INSERT INTO CClipboardLargeData (id, rtfValue, stringValue) VALUES (?, ?, ?)")));
                    largeData.addBindValue(e.largeID);
                    largeData.addBindValue(largeRtf);
                    largeData.addBindValue(largeText);
                    ASSERT_TRUE(largeData.exec());
                }
            }
            db.close();
        }
        // The scope above has destroyed db and query, so no handle to the connection is alive when
        // it is removed.
        QSqlDatabase::removeDatabase(QStringLiteral("v1"));
    }
};

TEST_F(MigrationTest, AVersion1StoreOpensAsVersion2WithEveryEntryIntact) {
    // The large text mixes an umlaut with a character outside the BMP and is repeated into a long
    // value; the RTF is over 70000 characters.
    const QString largeText = QStringLiteral("l\u00e4nger Text mit \U0001F600 und mehr ").repeated(4000);
    const QString largeRtf =
        QStringLiteral("{\\rtf1\\ansi ") + QStringLiteral("x").repeated(70000) + QLatin1Char('}');
    // Dates rise by one second per entry, so the ascending date fetch below returns rows in list
    // order.
    const qint64 base = m_now.addDays(-3).toMSecsSinceEpoch();
    // Kinds 0 to 4 each appear, and the marked entry is uploaded. The large entry keeps only its
    // first 201 characters in the entry itself. The last two texts hold an unpaired surrogate and
    // an embedded NUL, and both must come back unchanged after the move from UTF-16 to UTF-8.
    const QList<Entry> entries{
        {QStringLiteral("plain recent text"), 0, base, false, false, QStringLiteral("{\\rtf1 plain}"), {}},
        {QStringLiteral("see https://example.org/page"), 1, base + 1000, false, true, {}, {}},
        {QStringLiteral("snippet caf\u00e9 na\u0308ive"), 2, base + 2000, false, true, {}, {}},
        {QStringLiteral("from the phone \u65e5\u672c\u8a9e"), 3, base + 3000, false, true, {}, {}},
        {QStringLiteral("protected secret value"), 4, base + 4000, false, true, {}, {}},
        {QStringLiteral("waiting for its cloud deletion"), 2, base + 5000, true, true, {}, {}},
        {largeText.left(201), 0, base + 6000, false, false, {}, QStringLiteral("large-key-1")},
        {QStringLiteral("odd ") + QChar(0xD800) + QStringLiteral(" unit"),
         0,
         base + 7000,
         false,
         false,
         {},
         {}},
        {QString::fromUtf16(u"nul\0inside", 10), 0, base + 8000, false, false, {}, {}},
    };
    writeVersion1Store(entries, largeText, largeRtf);

    openRepository();
    QSqlDatabase db = repo().persistentContainer()->database();
    EXPECT_EQ(scalar(db, QStringLiteral("PRAGMA user_version")), QStringLiteral("2"));
    EXPECT_EQ(scalar(db, QStringLiteral("PRAGMA encoding")), QStringLiteral("UTF-8"));
    EXPECT_EQ(scalar(db, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    EXPECT_TRUE(m_env.logged(QStringLiteral("Converted the store to schema version 2")));
    // No file named after the store with a dot suffix may remain, such as the backup or the
    // conversion file.
    const QStringList leftovers = QDir(QFileInfo(storePath(m_env)).path())
                                      .entryList({QStringLiteral("Clipboards.sqlite.*")}, QDir::Files);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(QLatin1Char(' ')).toStdString();

    const QList<ManagedObjectPtr> all = repo().fetchObjects(
        FetchRequest{CClipboardItem::entityName(), Predicate::all(), {{QStringLiteral("date"), true}}, {}});
    ASSERT_EQ(all.size(), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const Entry& e = entries.at(i);
        const auto item = std::dynamic_pointer_cast<CClipboardItem>(all.at(i));
        SCOPED_TRACE(i);
        EXPECT_EQ(item->stringValue(), std::optional<QString>(e.text));
        EXPECT_EQ(item->kind(), e.kind);
        EXPECT_EQ(item->date().toMSecsSinceEpoch(), e.date);
        EXPECT_EQ(item->markedForDeletion(), e.marked);
        EXPECT_EQ(item->isUploaded(), e.uploaded);
        EXPECT_EQ(item->rtfValue(), e.rtf.isEmpty() ? std::nullopt : std::optional<QString>(e.rtf));
        EXPECT_EQ(item->hasLargeData(), !e.largeID.isEmpty());
        if (e.uploaded) {
            ASSERT_TRUE(item->recordID());
            EXPECT_EQ(item->recordID()->recordName, e.text.left(8));
            EXPECT_EQ(item->recordName(), std::optional<QString>(e.text.left(8)));
        }
        // Every live entry is found again by its text through the new text key.
        if (!e.marked) {
            const CClipboardItemPtr found = repo().findClipboard(e.text);
            ASSERT_TRUE(found);
            EXPECT_EQ(found->objectID(), item->objectID());
        }
    }
    // The large-data row is found by its id, and both long values come back whole.
    const auto largeData = repo().findLargeData(QStringLiteral("large-key-1"));
    ASSERT_TRUE(largeData);
    EXPECT_TRUE(largeData->stringValue() == largeText);
    EXPECT_TRUE(largeData->rtfValue() == largeRtf);

    // The search index holds the folded texts of every kind but the protected one.
    auto indexed = [&db](const QString& trigram) {
        // Counts search rows matching the trigram, which is quoted as a phrase so it is matched
        // literally.
        return scalar(db,
                      QStringLiteral("SELECT count(*) FROM CClipboardItemSearch WHERE CClipboardItemSearch "
                                     "MATCH '\"") +
                          trigram + QStringLiteral("\"'"));
    };
    EXPECT_EQ(indexed(QStringLiteral("caf")), QStringLiteral("1"));
    EXPECT_EQ(indexed(QStringLiteral("nai")), QStringLiteral("1")); // "na\u0308ive" folded
    EXPECT_EQ(indexed(QStringLiteral("\u65e5\u672c\u8a9e")), QStringLiteral("1"));
    // "sec" occurs only in the protected entry's text.
    EXPECT_EQ(indexed(QStringLiteral("sec")), QStringLiteral("0"));

    // A second start finds version 2 and changes nothing.
    db = QSqlDatabase();
    openRepository();
    // Opening again neither duplicates nor loses entries.
    EXPECT_EQ(
        repo().fetchObjects(FetchRequest{CClipboardItem::entityName(), Predicate::all(), {}, {}}).size(),
        entries.size());
}

TEST_F(MigrationTest, AConversionCutOffBetweenItsRenamesIsRedoneFromTheKeptOriginal) {
    writeVersion1Store(
        {{QStringLiteral("kept through the cut"), 2, m_now.toMSecsSinceEpoch(), false, false, {}, {}}}, {},
        {});
    // What a conversion leaves when it stops after moving the original aside: the original under
    // its backup name and a half-written converted file.
    ASSERT_TRUE(QFile::rename(storePath(m_env), storePath(m_env) + QStringLiteral(".v1-backup")));
    QFile partial(storePath(m_env) + QStringLiteral(".converting"));
    ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
    // The half-written converted file holds only zero bytes.
    partial.write(QByteArray(4096, '\0'));
    partial.close();

    // The repository must take the backup, convert it again and remove both side files.
    openRepository();
    const CClipboardItemPtr found = repo().findClipboard(QStringLiteral("kept through the cut"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind(), 2);
    EXPECT_FALSE(QFileInfo::exists(storePath(m_env) + QStringLiteral(".v1-backup")));
    EXPECT_FALSE(QFileInfo::exists(storePath(m_env) + QStringLiteral(".converting")));
}
