/*
 * Tests for the full-text search index behind clipboard text searches. The tests write entries
 * through the StoreFixture helpers, then check two things: the index table's row counts for one
 * trigram, and what a FetchedResultsController returns for a case- and accent-insensitive
 * "contains" search. Protected entries are expected to stay out of the index yet still be found by
 * the search.
 */
#include "StoreFixture.h"

#include "store/FetchedResultsController.h"
#include "store/PersistentStore.h"

#include <QSqlQuery>

class SearchIndexTest : public StoreFixture {
protected:
    // Rows the search index holds for one trigram of folded text.
    int indexed(const QString& trigram) {
        QSqlQuery query(repo().persistentContainer()->database());
        query.prepare(
            QStringLiteral("SELECT count(*) FROM CClipboardItemSearch WHERE CClipboardItemSearch MATCH ?"));
        // The trigram is wrapped in double quotes so the MATCH query reads it as one literal
        // phrase, not as query syntax.
        query.addBindValue(QString(QLatin1Char('"') + trigram + QLatin1Char('"')));
        // A failed query gives -1, so it can never pass as a count of 0.
        return query.exec() && query.next() ? query.value(0).toInt() : -1;
    }
    QStringList search(const QString& text, bool includeProtected = true) {
        QList<Predicate> conditions{
            Predicate::compare(QStringLiteral("stringValue"), Predicate::Op::ContainsCaseDiacriticInsensitive,
                               text),
            Predicate::compare(QStringLiteral("markedForDeletion"), Predicate::Op::Equal, false)};
        if (!includeProtected) {
            // 4 is the raw value of the protected kind.
            conditions.append(Predicate::compare(QStringLiteral("kind"), Predicate::Op::NotEqual, 4));
        }
        FetchedResultsController controller(FetchRequest{CClipboardItem::entityName(),
                                                         Predicate::andAll(conditions),
                                                         {{QStringLiteral("date"), false}},
                                                         {}},
                                            repo().viewContext());
        EXPECT_TRUE(controller.performFetch());
        // The fetch is finished before objects are read, so numberOfObjects covers every matching
        // row.
        controller.finishLoading();
        QStringList texts;
        for (int i = 0; i < controller.numberOfObjects(); ++i) {
            texts.append(std::dynamic_pointer_cast<CClipboardItem>(controller.objectAt(i))
                             ->stringValue()
                             .value_or(QString()));
        }
        return texts;
    }
};

TEST_F(SearchIndexTest, FindsExactlyTheEntriesThatContainTheTextIgnoringCaseAndAccents) {
    addEntry(QStringLiteral("Caf\u0065\u0301 au lait"), CClipboardItemKind::recent,
             m_now.addSecs(-30)); // decomposed
    // Matching ignores case, so "CAFE" must match the accented search text.
    addEntry(QStringLiteral("the CAFE opens"), CClipboardItemKind::snippet, m_now.addSecs(-20));
    // Every trigram of "cafe" but not the text itself.
    addEntry(QStringLiteral("caf and afe"), CClipboardItemKind::recent, m_now.addSecs(-10));
    addEntry(QStringLiteral("gone caf\u00e9"), CClipboardItemKind::recent, m_now, true);
    // The expected order is newest first: the entry at -20 seconds comes before the one at -30.
    // The entry marked for deletion is not returned.
    EXPECT_EQ(search(QStringLiteral("caf\u00e9")),
              (QStringList{QStringLiteral("the CAFE opens"), QStringLiteral("Caf\u0065\u0301 au lait")}));
    EXPECT_EQ(search(QStringLiteral("AU LAIT")), QStringList{QStringLiteral("Caf\u0065\u0301 au lait")});
    // Every word is present but the whole phrase is not, so nothing matches.
    EXPECT_TRUE(search(QStringLiteral("cafe au lait!")).isEmpty());
}

TEST_F(SearchIndexTest, ProtectedEntriesLeaveTheIndexAndAreSearchedOutsideIt) {
    const CClipboardItemPtr item = copy(QStringLiteral("hunter2 secret"));
    // The copied recent entry is indexed.
    EXPECT_EQ(indexed(QStringLiteral("unt")), 1);
    repo().moveClipboard(item, CClipboardItemKind::protected_);
    EXPECT_EQ(indexed(QStringLiteral("unt")), 0);
    // Even with no index rows for it, the protected entry is still found by the search.
    EXPECT_EQ(search(QStringLiteral("hunter")), QStringList{QStringLiteral("hunter2 secret")});
    // The kind != 4 condition leaves the protected entry out.
    EXPECT_TRUE(search(QStringLiteral("hunter"), false).isEmpty());

    // Back out of the protected kind: indexed again; deleted: gone from the index.
    repo().moveClipboard(item, CClipboardItemKind::snippet);
    EXPECT_EQ(indexed(QStringLiteral("unt")), 1);
    // The delete is made in the entry's own context, and the save below commits it.
    item->managedObjectContext()->deleteObject(item);
    repo().saveContext();
    EXPECT_EQ(indexed(QStringLiteral("unt")), 0);

    // A generated password saved straight into the protected entries never enters it.
    copy(QStringLiteral("Xq7-password-Zk9"), CClipboardItemKind::protected_);
    // Saving straight into the protected kind adds no index rows at all.
    EXPECT_EQ(indexed(QStringLiteral("ssw")), 0);
}
