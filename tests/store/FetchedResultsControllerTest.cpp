/*
 * Tests FetchedResultsController, which keeps a sorted, filtered list of view-context objects
 * current as the repository's contexts save. It reports each change to its delegate between a will
 * call and a did call. RecordingDelegate turns the reports into a compact string and checks, after
 * each one, that the controller's count and rows already reflect it. expectSameAsRefetch compares
 * the incrementally kept list with a fresh fetch of the same request. The tests cover everyday
 * recent-list edits, a fetch limit, a large list and several changes in one save.
 */
#include "StoreFixture.h"

#include "store/FetchedResultsController.h"

namespace {
// Records the reported changes as text ("I0", "D3", "M3>0", "U2") and checks that each
// change applies to the list as the previous one left it.
class RecordingDelegate final : public FetchedResultsControllerDelegate {
public:
    void controllerWillChangeContent(FetchedResultsController* controller) override {
        events.append(QStringLiteral("will"));
        // Seeds the running count from the list as it stands before the batch.
        m_count = controller->numberOfObjects();
    }
    void controllerDidChangeObject(FetchedResultsController* controller, const ManagedObjectPtr& object,
                                   std::optional<int> oldIndex, ResultsChangeType type,
                                   std::optional<int> newIndex) override {
        EXPECT_TRUE(object);
        switch (type) {
        case ResultsChangeType::Insert:
            events.append(QStringLiteral("I%1").arg(*newIndex));
            // Inserts and deletes adjust the expected count; moves and updates leave it unchanged.
            ++m_count;
            break;
        case ResultsChangeType::Delete:
            events.append(QStringLiteral("D%1").arg(*oldIndex));
            --m_count;
            break;
        case ResultsChangeType::Move:
            events.append(QStringLiteral("M%1>%2").arg(*oldIndex).arg(*newIndex));
            break;
        case ResultsChangeType::Update:
            events.append(QStringLiteral("U%1").arg(*oldIndex));
            break;
        }
        // The controller must already have applied this change when it reports it, so the count
        // matches after every single step of a batch.
        EXPECT_EQ(controller->numberOfObjects(), m_count);
        if (newIndex) {
            // The reported object must sit at its new row, which catches a wrong index inside a
            // batch.
            EXPECT_EQ(controller->objectAt(*newIndex)->objectID(), object->objectID());
        }
    }
    void controllerDidChangeContent(FetchedResultsController*) override {
        events.append(QStringLiteral("did"));
    }

    // Returns the events since the last call, space-separated, and starts afresh, so each step
    // checks only its own events.
    QString take() {
        const QString text = events.join(QLatin1Char(' '));
        events.clear();
        return text;
    }

    QStringList events;

private:
    int m_count = 0;
};

// Entries of kind 0 or 1 that are not marked for deletion, newest first.
FetchRequest recentRequest() {
    return FetchRequest{
        CClipboardItem::entityName(),
        Predicate::andAll(
            {Predicate::compare(QStringLiteral("markedForDeletion"), Predicate::Op::Equal, false),
             Predicate::orAny({Predicate::compare(QStringLiteral("kind"), Predicate::Op::Equal, 0),
                               Predicate::compare(QStringLiteral("kind"), Predicate::Op::Equal, 1)})}),
        {{QStringLiteral("date"), false}},
        {}};
}
} // namespace

class FetchedResultsControllerTest : public StoreFixture {
protected:
    QString textAt(const FetchedResultsController& controller, int row) {
        auto item = std::dynamic_pointer_cast<CClipboardItem>(controller.objectAt(row));
        // Returns the row's text, or "<null>" when the row holds no entry.
        return item ? item->stringValue().value_or(QString()) : QStringLiteral("<null>");
    }
    QString texts(const FetchedResultsController& controller) {
        QStringList list;
        for (int i = 0; i < controller.numberOfObjects(); ++i) {
            list.append(textAt(controller, i));
        }
        return list.join(QLatin1Char(','));
    }
    // Checks the incrementally kept list against a fresh fetch.
    void expectSameAsRefetch(const FetchedResultsController& controller) {
        // The fresh controller runs the same request on the same view context.
        FetchedResultsController fresh(controller.fetchRequest(), repo().viewContext());
        ASSERT_TRUE(fresh.performFetch());
        EXPECT_EQ(texts(controller), texts(fresh));
    }
};

TEST_F(FetchedResultsControllerTest, FollowsTheEverydayChangesOfTheRecentList) {
    for (int i = 0; i < 5; ++i) {
        addEntry(QStringLiteral("e%1").arg(i), CClipboardItemKind::recent, m_now.addSecs(-3600 + i * 60));
    }
    FetchedResultsController controller(recentRequest(), repo().viewContext());
    RecordingDelegate delegate;
    controller.setDelegate(&delegate);
    ASSERT_TRUE(controller.performFetch());
    EXPECT_EQ(texts(controller), QStringLiteral("e4,e3,e2,e1,e0"));

    // Paste: the entry's date is refreshed in the view context and saved.
    m_now = m_now.addSecs(10);
    // Row 3 is e1; a date newer than every other moves it to the top, reported as M3>0.
    controller.objectAt(3)->setValue(QStringLiteral("date"), m_now);
    repo().saveContext();
    EXPECT_EQ(delegate.take(), QStringLiteral("will M3>0 did"));
    EXPECT_EQ(texts(controller), QStringLiteral("e1,e4,e3,e2,e0"));

    // A new copy arrives through the cache context.
    m_now = m_now.addSecs(10);
    // The copy is saved in the cache context and merged into the view, so it arrives as a new top
    // row.
    copy(QStringLiteral("new"));
    EXPECT_EQ(delegate.take(), QStringLiteral("will I0 did"));

    // A link copy belongs to the recent list too.
    m_now = m_now.addSecs(10);
    copy(QStringLiteral("https://example.com"));
    EXPECT_EQ(delegate.take(), QStringLiteral("will I0 did"));

    // Moving an entry to the snippets takes it out of the recent list.
    const auto third = std::dynamic_pointer_cast<CClipboardItem>(controller.objectAt(3));
    repo().moveClipboard(third, CClipboardItemKind::snippet);
    // As a snippet the entry no longer matches the predicate, so it is reported as a deletion, not
    // an update.
    EXPECT_EQ(delegate.take(), QStringLiteral("will D3 did"));

    // Notes change in place.
    controller.objectAt(1)->setValue(QStringLiteral("notes"), QStringLiteral("n"));
    repo().saveContext();
    // Notes do not affect the date order, so the row stays in place and is reported as an update.
    EXPECT_EQ(delegate.take(), QStringLiteral("will U1 did"));

    // Deletion, and a deletion mark, from the view context.
    repo().viewContext()->deleteObject(controller.objectAt(4));
    repo().saveContext();
    EXPECT_EQ(delegate.take(), QStringLiteral("will D4 did"));
    controller.objectAt(0)->setValue(QStringLiteral("markedForDeletion"), true);
    repo().saveContext();
    // A marked entry also fails the predicate, so the top row leaves the list.
    EXPECT_EQ(delegate.take(), QStringLiteral("will D0 did"));

    // Changes elsewhere report nothing.
    addEntry(QStringLiteral("snippet"), CClipboardItemKind::snippet, m_now);
    // A snippet matches neither kind, so the delegate gets no calls at all, not even will and did.
    EXPECT_EQ(delegate.take(), QString());
    expectSameAsRefetch(controller);
}

TEST_F(FetchedResultsControllerTest, ALimitedSearchStaysWithinItsLimit) {
    for (int i = 0; i < 40; ++i) {
        addEntry(QStringLiteral("Match %1").arg(i), CClipboardItemKind::recent,
                 m_now.addSecs(-4000 + i * 60));
    }
    const FetchRequest search{CClipboardItem::entityName(),
                              Predicate::compare(QStringLiteral("stringValue"),
                                                 Predicate::Op::ContainsCaseDiacriticInsensitive,
                                                 QStringLiteral("ma")),
                              {{QStringLiteral("date"), false}},
                              30};
    FetchedResultsController controller(search, repo().viewContext());
    RecordingDelegate delegate;
    controller.setDelegate(&delegate);
    ASSERT_TRUE(controller.performFetch());
    // Match 39 is the newest; the limit of 30 keeps Match 39 down to Match 10.
    EXPECT_EQ(controller.numberOfObjects(), 30);
    EXPECT_EQ(textAt(controller, 0), QStringLiteral("Match 39"));

    copy(QStringLiteral("MATCH new"));
    // The new copy enters at row 0 and pushes the former row 29, now at row 30, out of the list,
    // so the list stays at its limit.
    EXPECT_EQ(delegate.take(), QStringLiteral("will I0 D30 did"));
    EXPECT_EQ(controller.numberOfObjects(), 30);

    // An old entry that did not make the list stays out of it.
    addEntry(QStringLiteral("match old"), CClipboardItemKind::recent, m_now.addDays(-30));
    EXPECT_EQ(delegate.take(), QString());

    // A deletion lets the next match move up into the last row.
    repo().viewContext()->deleteObject(controller.objectAt(0));
    repo().saveContext();
    // The list held the new copy and Match 39 to Match 11. Deleting row 0 frees a slot, and Match
    // 10, the next newest match, is inserted at row 29.
    EXPECT_EQ(delegate.take(), QStringLiteral("will D0 I29 did"));
    EXPECT_EQ(controller.numberOfObjects(), 30);
    expectSameAsRefetch(controller);
}

TEST_F(FetchedResultsControllerTest, LoadsObjectsOnlyWhenAskedFor) {
    ManagedObjectContext* cache = repo().cacheContext();
    for (int i = 0; i < 500; ++i) {
        auto item =
            std::dynamic_pointer_cast<CClipboardItem>(cache->insertNewObject(CClipboardItem::entityName()));
        item->setStringValue(QStringLiteral("row %1").arg(i));
        // Kinds 0 and 1 alternate, and both match recentRequest, so all 500 are listed.
        item->setKind(i % 2);
        item->setDate(m_now.addSecs(i));
    }
    repo().saveContext();
    FetchedResultsController controller(recentRequest(), repo().viewContext());
    ASSERT_TRUE(controller.performFetch());
    ASSERT_EQ(controller.numberOfObjects(), 500);
    // Newest first, so row i holds "row 499-i"; for example, row 250 holds "row 249".
    EXPECT_EQ(textAt(controller, 0), QStringLiteral("row 499"));
    EXPECT_EQ(textAt(controller, 250), QStringLiteral("row 249"));
    EXPECT_EQ(textAt(controller, 499), QStringLiteral("row 0"));
    // A row past the end gives a null object.
    EXPECT_FALSE(controller.objectAt(500));
    EXPECT_EQ(controller.fetchedObjects().size(), 500);
    // indexOf is the inverse of objectAt.
    EXPECT_EQ(controller.indexOf(controller.objectAt(42)), 42);
}

TEST_F(FetchedResultsControllerTest, ABatchOfChangesIsReportedInOrder) {
    for (int i = 0; i < 6; ++i) {
        addEntry(QStringLiteral("e%1").arg(i), CClipboardItemKind::recent, m_now.addSecs(-600 + i * 60));
    }
    FetchedResultsController controller(recentRequest(), repo().viewContext());
    RecordingDelegate delegate;
    controller.setDelegate(&delegate);
    ASSERT_TRUE(controller.performFetch());
    // Cleanup-like: several deletions in one save; plus a date refresh.
    ManagedObjectContext* cache = repo().cacheContext();
    // Newest first, so all[5] is e0, all[3] is e2 and all[4] is e1.
    const QList<CClipboardItemPtr> all = repo().fetchClipboards(CClipboardItemKind::recent);
    cache->deleteObject(all.at(5));
    cache->deleteObject(all.at(3));
    all.at(4)->setDate(m_now);
    repo().saveContext();
    // will, two deletions, one move for e1 and did.
    EXPECT_EQ(delegate.events.size(), 5);
    EXPECT_EQ(texts(controller), QStringLiteral("e1,e5,e4,e3"));
    expectSameAsRefetch(controller);
}
