/*
 * Checks the repository's two managed object contexts: the cache context, where repository lookups
 * such as findClipboard return objects, and the view context, which lists read. Each context keeps
 * one object of its own per row. Saves made in the cache context are merged into the view context
 * and announced through objectsDidChange, while view saves reach the cache only through a later
 * fetch. Further tests cover a save the database refuses, fetches that include unsaved inserts,
 * updates and deletions, the case- and accent-folding contains operator in SQL and in memory, and
 * key-based access with type coercion.
 */
#include "StoreFixture.h"

#include "store/PersistentStore.h"

#include <QSignalSpy>
#include <QSqlQuery>

using ContextTest = StoreFixture;

TEST_F(ContextTest, EachContextHasOneObjectPerRow) {
    const CClipboardItemPtr item = addEntry(QStringLiteral("one"), CClipboardItemKind::recent, m_now);
    ManagedObjectContext* cache = repo().cacheContext();
    // Looking up the ID in the cache context returns the very object addEntry created, not a copy.
    EXPECT_EQ(cache->objectWithID(CClipboardItem::entityName(), item->objectID()), item);
    EXPECT_EQ(repo().findClipboard(QStringLiteral("one")), item);
    const ManagedObjectPtr shown =
        repo().viewContext()->objectWithID(CClipboardItem::entityName(), item->objectID());
    ASSERT_TRUE(shown);
    // The view context builds a separate object for the same row.
    EXPECT_NE(shown, item);
    EXPECT_EQ(shown->managedObjectContext(), repo().viewContext());
}

TEST_F(ContextTest, ViewContextMergesCacheSavesButNotTheOtherWayRound) {
    const CClipboardItemPtr item =
        addEntry(QStringLiteral("one"), CClipboardItemKind::recent, m_now.addDays(-1));
    ManagedObjectContext* view = repo().viewContext();
    const ManagedObjectPtr shown = view->objectWithID(CClipboardItem::entityName(), item->objectID());
    QSignalSpy viewChanges(view, &ManagedObjectContext::objectsDidChange);
    QSignalSpy cacheChanges(repo().cacheContext(), &ManagedObjectContext::objectsDidChange);

    item->setKind(2);
    repo().saveContext();
    // After the save the view's object holds the new value, read back as a 64-bit integer, and one
    // change signal names the item as updated.
    EXPECT_EQ(shown->value(QStringLiteral("kind")), QVariant(qint64(2)));
    ASSERT_EQ(viewChanges.size(), 1);
    // The cache context's own save also emits one change signal.
    EXPECT_EQ(cacheChanges.size(), 1);
    const auto changes = viewChanges.first().first().value<ContextChanges>();
    EXPECT_TRUE(changes.updated.value(CClipboardItem::entityName()).contains(item->objectID()));

    // Now the reverse direction: a change made on the view's object.
    shown->setValue(QStringLiteral("kind"), 4);
    repo().saveContext();
    EXPECT_EQ(item->kind(), 2); // the cache context does not merge automatically...
    EXPECT_EQ(repo().findClipboard(QStringLiteral("one"))->kind(), 4); // ...but a fetch refreshes it
    // The view save sends no change signal to the cache context.
    EXPECT_EQ(cacheChanges.size(), 1);

    item->managedObjectContext()->deleteObject(item);
    repo().saveContext();
    // A deletion saved from the cache context marks the view's object deleted.
    EXPECT_TRUE(shown->isDeleted());
}

TEST_F(ContextTest, AFailedSaveKeepsItsChangesForTheNextSave) {
    repo().viewContext();
    QSqlQuery query(repo().persistentContainer()->database());
    // The trigger makes SQLite abort every insert into the entry table, so the next save fails.
    ASSERT_TRUE(query.exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON CClipboardItem BEGIN SELECT RAISE(ABORT, 'refused'); END")));

    const CClipboardItemPtr item = copy(QStringLiteral("pending"));
    EXPECT_TRUE(m_env.loggedStartingWith(QStringLiteral("Cache Context save ")));
    EXPECT_TRUE(repo().cacheContext()->hasChanges());
    // The object keeps its temporary ID because no row was written.
    EXPECT_TRUE(item->isTemporaryID());
    // Still visible to this context's own queries.
    EXPECT_EQ(repo().findClipboard(QStringLiteral("pending")), item);

    ASSERT_TRUE(query.exec(QStringLiteral("DROP TRIGGER refuse")));
    // Once the trigger is dropped, the same pending insert goes through on the next save.
    repo().saveContext();
    EXPECT_FALSE(repo().cacheContext()->hasChanges());
    EXPECT_FALSE(item->isTemporaryID());
    openRepository();
    // Reopening shows that the row really reached the file.
    EXPECT_TRUE(repo().findClipboard(QStringLiteral("pending")));
}

TEST_F(ContextTest, FetchesSeeUnsavedChangesOfTheirContext) {
    const CClipboardItemPtr a = addEntry(QStringLiteral("a"), CClipboardItemKind::recent, m_now.addDays(-2));
    const CClipboardItemPtr b = addEntry(QStringLiteral("b"), CClipboardItemKind::recent, m_now.addDays(-1));
    ManagedObjectContext* cache = repo().cacheContext();
    auto inserted =
        std::dynamic_pointer_cast<CClipboardItem>(cache->insertNewObject(CClipboardItem::entityName()));
    inserted->setStringValue(QStringLiteral("c"));
    inserted->setKind(0);
    inserted->setDate(m_now.addDays(-3));
    // In the stored rows b is newer than a. The fetch must apply the unsaved changes: a becomes
    // newest, b is gone, and the inserted entry, three days old, comes last.
    a->setDate(m_now); // now the newest
    cache->deleteObject(b);

    const QList<CClipboardItemPtr> recent = repo().fetchClipboards(CClipboardItemKind::recent);
    ASSERT_EQ(recent.size(), 2);
    EXPECT_EQ(recent.at(0), a);
    EXPECT_EQ(recent.at(1), inserted);
    // A limit of one is applied after the unsaved changes are merged, so it yields a.
    EXPECT_EQ(repo().fetchClipboards(CClipboardItemKind::recent, std::nullopt, 1).value(0), a);

    // Rollback discards the insert, the date change and the deletion together.
    cache->rollback();
    EXPECT_EQ(repo().fetchClipboards(CClipboardItemKind::recent).size(), 2);
    EXPECT_EQ(a->date(), m_now.addDays(-2));
    EXPECT_FALSE(b->isDeleted());
}

TEST_F(ContextTest, ContainsIgnoresCaseAndAccentsInStoreAndInMemory) {
    const QString texts[] = {QStringLiteral("Cr\u00e8me Br\u00fbl\u00e9e"), QStringLiteral("CREME brulee"),
                             QStringLiteral("cre\u0300me"), QStringLiteral("cream")};
    for (const QString& text : texts) {
        addEntry(text, CClipboardItemKind::recent, m_now);
    }
    const struct {
        QString needle;
        int matches;
    } cases[] = {{QStringLiteral("creme"), 3},
                 {QStringLiteral("CR\u00c8ME"), 3},
                 {QStringLiteral("br\u00fbl"), 2},
                 {QStringLiteral("ea"), 1},
                 {QString(), 0},
                 {QStringLiteral("%"), 0}};
    for (const auto& c : cases) {
        const Predicate predicate = Predicate::compare(
            QStringLiteral("stringValue"), Predicate::Op::ContainsCaseDiacriticInsensitive, c.needle);
        const QList<ManagedObjectPtr> found =
            repo().fetchObjects(FetchRequest{CClipboardItem::entityName(), predicate, {}, {}});
        EXPECT_EQ(found.size(), c.matches) << c.needle.toStdString();
        int inMemory = 0;
        for (const ManagedObjectPtr& object :
             repo().fetchObjects(FetchRequest{CClipboardItem::entityName(), Predicate::all(), {}, {}})) {
            // The same predicate evaluated in memory must agree with the count the store returned.
            inMemory += predicate.evaluate(*object) ? 1 : 0;
        }
        EXPECT_EQ(inMemory, c.matches) << c.needle.toStdString();
    }
}

TEST_F(ContextTest, GenericObjectAccessByKey) {
    ManagedObjectContext* cache = repo().cacheContext();
    // An unknown entity name gives no object.
    EXPECT_FALSE(cache->insertNewObject(QStringLiteral("NoSuchEntity")));
    const ManagedObjectPtr object = cache->insertNewObject(QStringLiteral("CClipboardItem"));
    object->setValue(QStringLiteral("kind"), 2.0);     // numbers arrive as doubles from JSON
    object->setValue(QStringLiteral("isUploaded"), 1); // booleans as numbers
    object->setValue(QStringLiteral("date"), QStringLiteral("2024-01-02T03:04:05.678Z"));
    object->setValue(QStringLiteral("recordID"),
                     QVariant::fromValue(CKRecordID{QStringLiteral("z"), QStringLiteral("R")}));
    object->setValue(QStringLiteral("recordName"), QStringLiteral("R"));
    // An unknown key is ignored, and the save below still succeeds.
    object->setValue(QStringLiteral("notAnAttribute"), 1);
    ASSERT_TRUE(cache->save());
    // Values are read after a reopen, so they show what the store kept.
    openRepository();

    const QList<ManagedObjectPtr> found = repo().fetchObjects(FetchRequest{
        QStringLiteral("CClipboardItem"),
        Predicate::compare(QStringLiteral("recordName"), Predicate::Op::Equal, QStringLiteral("R")),
        {},
        {}});
    ASSERT_EQ(found.size(), 1);
    const ManagedObjectPtr& loaded = found.first();
    // The double comes back as an integer, the number 1 as true, and the unset markedForDeletion
    // as false.
    EXPECT_EQ(loaded->value(QStringLiteral("kind")), QVariant(qint64(2)));
    EXPECT_EQ(loaded->value(QStringLiteral("isUploaded")), QVariant(true));
    EXPECT_EQ(loaded->value(QStringLiteral("markedForDeletion")), QVariant(false));
    EXPECT_EQ(loaded->value(QStringLiteral("date")).toDateTime(),
              QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 678), Qt::UTC));
    EXPECT_EQ(loaded->value(QStringLiteral("recordID")).value<CKRecordID>().recordName, QStringLiteral("R"));
    // stringValue was never set and reads as an invalid QVariant.
    EXPECT_FALSE(loaded->value(QStringLiteral("stringValue")).isValid());
    EXPECT_FALSE(loaded->description().isEmpty());

    // Bytes in recordID that are not a record identifier read as absent.
    QSqlQuery query(repo().persistentContainer()->database());
    // Overwrites every recordID with two bytes that do not decode as a record identifier.
    ASSERT_TRUE(query.exec(QStringLiteral("UPDATE CClipboardItem SET recordID = x'00ff'")));
    openRepository();
    const auto item = std::dynamic_pointer_cast<CClipboardItem>(
        repo().cacheContext()->objectWithID(CClipboardItem::entityName(), loaded->objectID()));
    ASSERT_TRUE(item);
    // Undecodable bytes give an empty optional.
    EXPECT_FALSE(item->recordID().has_value());
}
