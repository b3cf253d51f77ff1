/*
 * Tests for the clipboard store, each run against a real SQLite file that StoreFixture opens under
 * the test environment's data folder, with a fixed clock. They cover the file's schema and its WAL
 * journal mode, and check that the list, search and upload queries are served by indexes. They
 * then cover fetching by kind, finding entries by canonical text, and splitting long copies into a
 * large-data row. The last tests cover moving entries between kinds, save logging and deleting
 * large entries. Several tests call openRepository() between writing and reading so that what is
 * checked is what a fresh open reads back from disk.
 */
#include "StoreFixture.h"

#include "store/PersistentStore.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

namespace {
// Full path of the store file that CoreDataRepository is expected to create under the
// environment's data home.
QString storePath(const TestEnvironment& env) {
    return env.dataHome() + QStringLiteral("/io.github.zeraz/Clipboards.sqlite");
}
} // namespace

using RepositoryTest = StoreFixture;

TEST_F(RepositoryTest, CreatesTheStoreUnderTheDataFolderWithItsSchema) {
    // Asking for the view context is enough to open the store, so the file and its log line exist
    // after this call.
    repo().viewContext();
    EXPECT_TRUE(QFileInfo::exists(storePath(m_env)));
    EXPECT_TRUE(m_env.logged(QStringLiteral("CoreData at path: ") +
                             QUrl::fromLocalFile(storePath(m_env)).toString()));
    EXPECT_FALSE(m_env.loggedStartingWith(QStringLiteral("Unresolved error ")));

    QSqlDatabase db = repo().persistentContainer()->database();
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA journal_mode")) && query.next());
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("wal"));
    // user_version must match PersistentStore::schemaVersion.
    ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA user_version")) && query.next());
    EXPECT_EQ(query.value(0).toInt(), PersistentStore::schemaVersion);
    const QSqlRecord columns = db.record(QStringLiteral("CClipboardItem"));
    for (const char* name : {"id", "data", "date", "notes", "rtfValue", "stringValue", "kind", "hasLargeData",
                             "markedForDeletion", "isUploaded", "recordID", "recordName"}) {
        // Streaming the name makes a failure report which column is absent.
        EXPECT_TRUE(columns.contains(QString::fromLatin1(name))) << name;
    }
    EXPECT_TRUE(db.record(QStringLiteral("CClipboardLargeData")).contains(QStringLiteral("stringValue")));
}

TEST_F(RepositoryTest, QueriesUseTheirIndexes) {
    // Each statement is written with literal values, not bound ones, so that EXPLAIN QUERY PLAN
    // sees the same constant terms the compiled predicates produce.
    QSqlQuery query(repo().persistentContainer()->database());
    struct Case {
        QString statement;
        QString index;
    };
    // The statements as the predicates compile them: truth values and kinds as literals.
    const Case cases[] = {
        {QStringLiteral("SELECT Z_PK, date FROM CClipboardItem WHERE (kind = 0 AND markedForDeletion = 0) "
                        "ORDER BY date DESC, Z_PK DESC"),
         QStringLiteral("CClipboardItem_date")},
        {QStringLiteral(
             "SELECT Z_PK, date FROM CClipboardItem WHERE (markedForDeletion = 0 AND (kind = 0 OR kind = "
             "1)) AND (date, Z_PK) < (1, 1) ORDER BY date DESC, Z_PK DESC LIMIT 100"),
         QStringLiteral("CClipboardItem_date")},
        {QStringLiteral("SELECT Z_PK, date FROM CClipboardItem WHERE (markedForDeletion = 0 AND kind = 2) "
                        "ORDER BY date DESC, Z_PK DESC"),
         QStringLiteral("CClipboardItem_kind2")},
        {QStringLiteral(
             "SELECT Z_PK FROM CClipboardItem WHERE ((zeraz_textkey(stringValue) = 1 AND "
             "zeraz_nfc(stringValue) = 'x') AND markedForDeletion = 0) ORDER BY date DESC, Z_PK DESC "
             "LIMIT 1"),
         QStringLiteral("CClipboardItem_textkey")},
        {QStringLiteral("SELECT Z_PK FROM CClipboardItem WHERE recordName = 'x'"),
         QStringLiteral("CClipboardItem_recordName")},
        {QStringLiteral(
             "SELECT Z_PK FROM CClipboardItem WHERE (isUploaded = 0 AND (kind = 1 OR kind = 2 OR kind = 3 "
             "OR kind = 4))"),
         QStringLiteral("CClipboardItem_upload")},
        {QStringLiteral("SELECT Z_PK FROM CClipboardItem WHERE markedForDeletion = 1"),
         QStringLiteral("CClipboardItem_marked")},
        {QStringLiteral("SELECT Z_PK FROM CClipboardLargeData WHERE id = 'x'"),
         QStringLiteral("CClipboardLargeData_id")}};
    for (const Case& c : cases) {
        // A failing exec stops the test, because reading the plan of a statement that did not
        // prepare would pass or fail for the wrong reason.
        ASSERT_TRUE(query.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + c.statement))
            << c.statement.toStdString();
        QString plan;
        while (query.next()) {
            // Column 3 of an EXPLAIN QUERY PLAN row is its detail text. The rows are joined with
            // ';' so a single contains() can search the whole plan, for example "SEARCH
            // CClipboardItem USING INDEX CClipboardItem_date (...);".
            plan += query.value(3).toString() + QLatin1Char(';');
        }
        EXPECT_TRUE(plan.contains(QStringLiteral("INDEX ") + c.index))
            << c.statement.toStdString() << " : " << plan.toStdString();
        // Lists are read in index order; the text key narrows to about one row, so SQLite
        // may sort that one row.
        if (!c.statement.contains(QStringLiteral("zeraz_textkey"))) {
            // A "USE TEMP B-TREE FOR ORDER BY" step means SQLite sorts the rows itself instead of
            // reading them in index order.
            EXPECT_FALSE(plan.contains(QStringLiteral("TEMP B-TREE"))) << plan.toStdString();
        }
    }
}

TEST_F(RepositoryTest, NewEntriesGetTheModelDefaults) {
    const CClipboardItemPtr item = copy(QStringLiteral("hello"));
    // The store is reopened so the fetch reads the row from disk rather than the object still held
    // in memory.
    openRepository();
    const QList<ManagedObjectPtr> pending = repo().fetchObjects(FetchRequest{
        CClipboardItem::entityName(),
        Predicate::andAll(
            {Predicate::compare(QStringLiteral("isUploaded"), Predicate::Op::Equal, false),
             Predicate::compare(QStringLiteral("markedForDeletion"), Predicate::Op::Equal, false)}),
        {},
        {}});
    ASSERT_EQ(pending.size(), 1);
    // saveClipboard does not set isUploaded here, so the false read back comes from the model
    // default.
    EXPECT_EQ(pending.first()->value(QStringLiteral("isUploaded")), QVariant(false));
    EXPECT_EQ(pending.first()->value(QStringLiteral("stringValue")), QVariant(QStringLiteral("hello")));
}

TEST_F(RepositoryTest, FetchClipboardsReturnsExactlyOneKindNewestFirst) {
    const QDateTime t = m_now.addDays(-10);
    addEntry(QStringLiteral("r1"), CClipboardItemKind::recent, t);
    addEntry(QStringLiteral("r2"), CClipboardItemKind::recent, t.addSecs(60));
    addEntry(QStringLiteral("u1"), CClipboardItemKind::url, t.addSecs(120));
    // The trailing true marks this entry for deletion, so every fetch below must leave it out even
    // though it is the second newest recent entry.
    addEntry(QStringLiteral("gone"), CClipboardItemKind::recent, t.addSecs(180), true);
    addEntry(QStringLiteral("r3"), CClipboardItemKind::recent, t.addSecs(240));

    auto texts = [](const QList<CClipboardItemPtr>& items) {
        QStringList list;
        for (const auto& item : items) {
            list.append(item->stringValue().value_or(QString()));
        }
        return list.join(QLatin1Char(','));
    };
    // Only recent entries come back, ordered by date descending, and the marked entry at t+180 is
    // skipped.
    EXPECT_EQ(texts(repo().fetchClipboards(CClipboardItemKind::recent)), QStringLiteral("r3,r2,r1"));
    EXPECT_EQ(texts(repo().fetchClipboards(CClipboardItemKind::url)), QStringLiteral("u1"));
    // The date bound is inclusive: r2, dated exactly t+60, is returned together with the older r1,
    // while r3 is excluded.
    EXPECT_EQ(texts(repo().fetchClipboards(CClipboardItemKind::recent, t.addSecs(60))),
              QStringLiteral("r2,r1"));
    // The third argument limits the count, and the newest entry is kept.
    EXPECT_EQ(texts(repo().fetchClipboards(CClipboardItemKind::recent, std::nullopt, 1)),
              QStringLiteral("r3"));
    // An empty list, not an error, is returned for a kind that has no entries.
    EXPECT_TRUE(repo().fetchClipboards(CClipboardItemKind::snippet).isEmpty());
}

TEST_F(RepositoryTest, FindClipboardFindsAnyLiveKindByCanonicalText) {
    addEntry(QStringLiteral("caf\u00e9"), CClipboardItemKind::snippet, m_now.addDays(-2));
    addEntry(QStringLiteral("secret"), CClipboardItemKind::protected_, m_now.addDays(-1));
    addEntry(QStringLiteral("deleted"), CClipboardItemKind::snippet, m_now, true);
    openRepository();

    // The search text is decomposed (e plus a combining acute) while the stored text is
    // precomposed, so the match must compare canonical forms.
    const CClipboardItemPtr decomposed = repo().findClipboard(QStringLiteral("cafe\u0301"));
    ASSERT_TRUE(decomposed);
    // The found entry keeps its stored kind, 2 (snippet).
    EXPECT_EQ(decomposed->kind(), 2);
    // Protected entries are found too, unlike in the list fetches.
    ASSERT_TRUE(repo().findClipboard(QStringLiteral("secret")));
    EXPECT_FALSE(repo().findClipboard(QStringLiteral("deleted")));
    EXPECT_FALSE(repo().findClipboard(QStringLiteral("cafe")));
    // The match is case-sensitive: "Secret" does not find "secret".
    EXPECT_FALSE(repo().findClipboard(QStringLiteral("Secret")));

    // The newest of equal texts wins.
    const CClipboardItemPtr newer = addEntry(QStringLiteral("cafe\u0301"), CClipboardItemKind::recent, m_now);
    // Both entries are canonically equal to the search text, and the one dated m_now beats the one
    // dated two days earlier. The returned pointer is the object addEntry inserted, not a copy of
    // it.
    EXPECT_EQ(repo().findClipboard(QStringLiteral("caf\u00e9")), newer);
}

TEST_F(RepositoryTest, SaveClipboardKeepsUpTo5000CharactersInTheEntry) {
    // 5000 characters is the largest text that still stays in the entry itself.
    const QString full = QString(5000, QLatin1Char('a'));
    const CClipboardItemPtr item = copy(full, CClipboardItemKind::recent, QStringLiteral("{\\rtf1 a}"));
    EXPECT_FALSE(item->hasLargeData());
    EXPECT_EQ(item->stringValue(), full);
    EXPECT_EQ(item->rtfValue(), QStringLiteral("{\\rtf1 a}"));
    // With no large-data row there is no id to link one to.
    EXPECT_FALSE(item->id().has_value());
    // The entry's date comes from the fixed test clock.
    EXPECT_EQ(item->date(), m_now);
    EXPECT_EQ(rowCount(CClipboardLargeData::entityName()), 0);
}

TEST_F(RepositoryTest, SaveClipboardSplitsOffTextsLongerThan5000Characters) {
    const struct {
        QString unit;
        int count;
    } cases[] = {{QStringLiteral("b"), 5001},
                 {QStringLiteral("\U0001F1E9\U0001F1EA"), 5001}, // flags: 4 UTF-16 units each
                 {QStringLiteral("o\u0308"), 5001}};             // o + combining diaeresis
    for (const auto& c : cases) {
        const QString full = c.unit.repeated(c.count);
        const CClipboardItemPtr item = copy(full, CClipboardItemKind::recent, QStringLiteral("{\\rtf1 big}"));
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->hasLargeData());
        // The entry keeps a preview of the first 201 user-perceived characters. For flags that is
        // 804 UTF-16 units, so the cut never splits a flag or a combining pair.
        EXPECT_EQ(item->stringValue(), c.unit.repeated(201));
        // The RTF moves into the large-data row and is no longer kept on the entry.
        EXPECT_FALSE(item->rtfValue().has_value());
        ASSERT_TRUE(item->id().has_value());
        // The entry's id is the key of its large-data row.
        const auto largeData = repo().findLargeData(*item->id());
        ASSERT_TRUE(largeData);
        EXPECT_EQ(largeData->stringValue(), full);
        EXPECT_EQ(largeData->rtfValue(), QStringLiteral("{\\rtf1 big}"));
    }
    // 5000 flag emoji are 20,000 UTF-16 units but only 5000 characters: not large.
    const QString flags = QStringLiteral("\U0001F1E9\U0001F1EA").repeated(5000);
    const CClipboardItemPtr item = copy(flags);
    EXPECT_FALSE(item->hasLargeData());
    EXPECT_EQ(item->stringValue(), flags);
}

TEST_F(RepositoryTest, SaveClipboardKindRules) {
    // No plain text, only RTF.
    m_pasteboard.setContents(std::nullopt, QStringLiteral("{\\rtf1 only rtf}"));
    const CClipboardItemPtr rtfOnly = repo().saveClipboard(m_pasteboard, CClipboardItemKind::snippet);
    EXPECT_FALSE(rtfOnly->stringValue().has_value());
    EXPECT_EQ(rtfOnly->rtfValue(), QStringLiteral("{\\rtf1 only rtf}"));
    // Without text the requested kind, 2 (snippet), is kept unchanged.
    EXPECT_EQ(rtfOnly->kind(), 2);
    EXPECT_FALSE(rtfOnly->hasLargeData());

    // A protected copy whose text holds a URL is stored as kind 1 (url), while plain words stay
    // protected (kind 4).
    EXPECT_EQ(copy(QStringLiteral("pw https://example.com"), CClipboardItemKind::protected_)->kind(), 1);
    EXPECT_EQ(copy(QStringLiteral("just words"), CClipboardItemKind::protected_)->kind(), 4);
    // A large entry is judged by its preview only.
    EXPECT_EQ(copy(QString(6000, QLatin1Char('x')) + QStringLiteral(" https://example.com"))->kind(), 0);
    // Here the URL falls inside the preview, so the same text turns into kind 1.
    EXPECT_EQ(copy(QStringLiteral("https://example.com ") + QString(6000, QLatin1Char('x')))->kind(), 1);
}

TEST_F(RepositoryTest, MoveClipboardChangesKindDateAndUploadFlag) {
    const CClipboardItemPtr item =
        addEntry(QStringLiteral("keep me"), CClipboardItemKind::url, m_now.addDays(-3));
    // Uploaded is set and saved first, so the test can see moveClipboard clear it.
    item->setIsUploaded(true);
    repo().saveContext();
    m_env.clearLog();

    EXPECT_EQ(repo().moveClipboard(item, CClipboardItemKind::snippet), item);
    // moveClipboard saves through the cache context, and that save writes the logged line.
    EXPECT_TRUE(m_env.loggedStartingWith(QStringLiteral("Cache Context save ")));
    openRepository();
    const QList<CClipboardItemPtr> snippets = repo().fetchClipboards(CClipboardItemKind::snippet);
    ASSERT_EQ(snippets.size(), 1);
    // Moving also restamps the entry with the current clock time, replacing the date three days
    // back.
    EXPECT_EQ(snippets.first()->date(), m_now);
    EXPECT_FALSE(snippets.first()->isUploaded());
}

TEST_F(RepositoryTest, SaveContextLogsOnlyTheContextsThatHadChanges) {
    const CClipboardItemPtr item =
        addEntry(QStringLiteral("do-not-log"), CClipboardItemKind::recent, m_now.addDays(-1));
    const ManagedObjectPtr shown =
        repo().viewContext()->objectWithID(CClipboardItem::entityName(), item->objectID());
    m_env.clearLog();
    repo().saveContext();
    // A save with nothing changed in any context writes no log line.
    EXPECT_TRUE(m_env.logLines().isEmpty());

    // The change is made only in the view context, so only that context has changes to save.
    shown->setValue(QStringLiteral("date"), m_now);
    repo().saveContext();
    ASSERT_EQ(m_env.logLines().size(), 1);
    EXPECT_TRUE(m_env.logLines().first().startsWith(QStringLiteral("View Context save ")));
    // The log line must not contain the entry's text.
    EXPECT_FALSE(m_env.logLines().first().contains(QStringLiteral("do-not-log")));
}

TEST_F(RepositoryTest, DeletingALargeEntryDeletesItsLargeData) {
    const CClipboardItemPtr large = copy(QString(6000, QLatin1Char('z')));
    const CClipboardItemPtr small = copy(QStringLiteral("small"));
    // Only the 6000-character copy produced a large-data row.
    ASSERT_EQ(rowCount(CClipboardLargeData::entityName()), 1);

    // From the view context, as the list deletes.
    ManagedObjectContext* view = repo().viewContext();
    // The object is fetched into the view context by its object ID, so the delete goes through
    // that context and not the cache context that created it.
    view->deleteObject(view->objectWithID(CClipboardItem::entityName(), large->objectID()));
    repo().saveContext();
    // Saving the deletion of the entry also removes its large-data row.
    EXPECT_EQ(rowCount(CClipboardLargeData::entityName()), 0);
    EXPECT_FALSE(repo().findLargeData(*large->id()));
    EXPECT_TRUE(repo().findClipboard(QStringLiteral("small")));
}

TEST_F(RepositoryTest, HistoryRepositoryUsesTheDataFolderOfTheEnvironment) {
    // The fixture's repository is closed first so that two repositories never have the store file
    // open together.
    m_repository.reset(); // one open store file at a time
    CoreDataRepository history(CoreDataRepository::historyDatabaseName);
    // The history database name resolves to the same file path under the environment's data
    // folder.
    EXPECT_EQ(history.storeFilePath(), storePath(m_env));
}
