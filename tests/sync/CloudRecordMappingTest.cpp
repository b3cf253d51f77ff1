/*
 * Checks how local clipboard objects map to and from cloud records. It covers which objects the
 * two data sources offer for upload or deletion, how buildRecord fills an outgoing record, and how
 * applyRecord creates or updates a local object from an incoming one. It also covers how lookup
 * and delete behave when two objects share a record name. Each test gets a fresh LocalStore, and
 * both data sources and the delegate work on that store's context. VLCloudKit's class-wide
 * ignored-entity list and logging are switched on for the length of each test.
 */
#include "SyncTestSupport.h"
#include "TestSupport.h"

#include "store/CClipboardItem.h"
#include "store/CClipboardLargeData.h"
#include "sync/VLCloudKit.h"
#include "sync/VLCloudKitDefaultDataSource.h"
#include "sync/VLCloudKitDefaultDelegate.h"
#include "sync/VLCloudKitRecordMapping.h"
#include "sync/ZerazCloudKitDataSource.h"

#include <gtest/gtest.h>

namespace {

class RecordMapping : public ::testing::Test {
protected:
    // CClipboardLargeData is ignored so the upload lists can show such an object being left out;
    // logging is on so tests can assert on log lines through env.
    void SetUp() override {
        VLCloudKit::setIgnoredEntities({QStringLiteral("CClipboardLargeData")});
        VLCloudKit::setLoggingEnabled(true);
    }
    // These settings belong to the class rather than to the fixture, so they are put back here to
    // keep them from carrying into later tests.
    void TearDown() override {
        VLCloudKit::setIgnoredEntities({});
        VLCloudKit::setLoggingEnabled(false);
    }

    // Builds an incoming CClipboardItem record in the VLCloudKit zone with the given record name
    // and no fields.
    CloudRecord record(const QString& name) {
        return CloudRecord(QStringLiteral("CClipboardItem"),
                           CloudRecordID{name, QStringLiteral("VLCloudKit")});
    }

    TestEnvironment env;
    // Members are built in declaration order, so the store exists before the sources and delegate
    // below take its context.
    LocalStore store;
    VLCloudKitDefaultDataSource defaultSource{store.moc()};
    ZerazCloudKitDataSource zerazSource{store.moc()};
    VLCloudKitDefaultDelegate delegate{store.moc()};
};

// Makes a fetch result comparable: clipboard items show as their text and any other entity as its
// entity name, so an object that should have been left out shows up plainly.
QStringList texts(const QList<ManagedObjectPtr>& objects) {
    QStringList result;
    for (const ManagedObjectPtr& object : objects) {
        result.append(object->entityName() == QStringLiteral("CClipboardItem") ? textOf(object)
                                                                               : object->entityName());
    }
    return result;
}

} // namespace

TEST_F(RecordMapping, UploadListsFollowKindAndIgnoredEntities) {
    store.addItem(CClipboardItemKind::recent, QStringLiteral("recent"));
    store.addItem(CClipboardItemKind::url, QStringLiteral("https://example.org"));
    store.addItem(CClipboardItemKind::snippet, QStringLiteral("snippet"));
    store.addItem(CClipboardItemKind::mobile, QStringLiteral("mobile"));
    store.addItem(CClipboardItemKind::protected_, QStringLiteral("protected"));
    // This item is already flagged isUploaded, and neither upload list below includes it.
    auto uploaded = store.addItem(CClipboardItemKind::snippet, QStringLiteral("uploaded"));
    uploaded->setValue(QStringLiteral("isUploaded"), true);
    // The ignored-entity setting from SetUp keeps this large-data object out of both upload lists.
    ManagedObjectPtr large = store.moc()->insertNewObject(QStringLiteral("CClipboardLargeData"));
    large->setValue(QStringLiteral("stringValue"), QStringLiteral("large"));
    store.moc()->save();

    // The Zeraz source leaves out the recent item that the default source includes; both keep the
    // url, snippet, mobile and protected items in insertion order.
    EXPECT_EQ(texts(zerazSource.managedObjectsToUpload()),
              (QStringList{"https://example.org", "snippet", "mobile", "protected"}));
    EXPECT_EQ(texts(defaultSource.managedObjectsToUpload()),
              (QStringList{"recent", "https://example.org", "snippet", "mobile", "protected"}));

    // Marking the uploaded item for deletion makes it the only entry in the delete list.
    uploaded->setValue(QStringLiteral("markedForDeletion"), true);
    store.moc()->save();
    EXPECT_EQ(texts(defaultSource.managedObjectsToDelete()), QStringList{"uploaded"});
}

TEST_F(RecordMapping, BuildRecordSendsEveryAttributeButRecordID) {
    auto item = store.addItem(CClipboardItemKind::snippet, QStringLiteral("text"));
    // The local recordID is set so the test can show it is kept out of the outgoing fields.
    item->setValue(QStringLiteral("recordID"),
                   QVariant::fromValue(CKRecordID{QStringLiteral("VLCloudKit"), QStringLiteral("R")}));
    item->setValue(QStringLiteral("data"), QByteArray("\x01\x02", 2));
    CloudRecord built = record(QStringLiteral("R"));
    built.setValue(QStringLiteral("notes"), QStringLiteral("stale notes")); // absent locally: cleared
    built.setValue(QStringLiteral("foreign"), QStringLiteral("kept"));      // not an attribute: untouched

    // buildRecord copies local attribute values into the record, removes attribute keys that have
    // no local value, and leaves keys that are not attributes alone.
    VLCloudKitRecordMapping::buildRecord(*item, built);

    EXPECT_FALSE(built.contains(QStringLiteral("recordID")));
    EXPECT_FALSE(built.contains(QStringLiteral("notes")));
    EXPECT_EQ(built.value(QStringLiteral("foreign")).toString(), QStringLiteral("kept"));
    EXPECT_EQ(built.value(QStringLiteral("stringValue")).toString(), QStringLiteral("text"));
    // The snippet kind goes out as the integer 2, and a false isUploaded goes out as a real false
    // instead of being dropped.
    EXPECT_EQ(built.value(QStringLiteral("kind")).toLongLong(), 2);
    EXPECT_EQ(built.value(QStringLiteral("isUploaded")), QVariant(false));
    EXPECT_EQ(built.value(QStringLiteral("data")).toByteArray(), QByteArray("\x01\x02", 2));
    // The date is the one the item already held, with its milliseconds kept.
    EXPECT_EQ(built.value(QStringLiteral("date")).toDateTime().toMSecsSinceEpoch(), 1700000000123);
}

TEST_F(RecordMapping, ApplyRecordCreatesOneLinkedObjectWithEveryField) {
    CloudRecord incoming = record(QStringLiteral("NEW-NAME"));
    incoming.setValue(QStringLiteral("stringValue"), QStringLiteral("from the cloud"));
    incoming.setValue(QStringLiteral("kind"), qint64(3));
    incoming.setValue(QStringLiteral("date"), QDateTime::fromMSecsSinceEpoch(1600000000999, Qt::UTC));
    incoming.setValue(QStringLiteral("isUploaded"), false);
    incoming.setValue(QStringLiteral("markedForDeletion"), false);
    // A field the entity has no attribute for is skipped by applyRecord without failing the rest.
    incoming.setValue(QStringLiteral("noSuchAttribute"), QStringLiteral("ignored"));

    // No local object has the record name NEW-NAME, so applyRecord inserts one and links it by
    // recordName and recordID; the save that follows makes it visible to store.items.
    ManagedObjectPtr object =
        VLCloudKitRecordMapping::applyRecord(incoming, *store.moc(), defaultSource, delegate);
    ASSERT_TRUE(object);
    store.moc()->save();

    ASSERT_EQ(store.items().size(), 1);
    EXPECT_EQ(textOf(object), QStringLiteral("from the cloud"));
    EXPECT_EQ(object->value(QStringLiteral("kind")).toLongLong(), 3);
    EXPECT_EQ(object->value(QStringLiteral("date")).toDateTime().toMSecsSinceEpoch(), 1600000000999);
    EXPECT_EQ(object->value(QStringLiteral("recordName")).toString(), QStringLiteral("NEW-NAME"));
    EXPECT_EQ(object->value(QStringLiteral("recordID")).value<CKRecordID>(),
              (CKRecordID{QStringLiteral("VLCloudKit"), QStringLiteral("NEW-NAME")}));
    // isUploaded reads true although the record sent false, so an object that came from the cloud
    // counts as uploaded.
    EXPECT_TRUE(object->value(QStringLiteral("isUploaded")).toBool());
    // This log line shows that the create path ran rather than the update path.
    EXPECT_TRUE(env.logged(
        QStringLiteral("--VLCloudKit: NSManagedObject for recordName NEW-NAME not found, creating one now")));

    // The same record again updates that object; a field missing from the record leaves
    // the local value alone.
    CloudRecord again = record(QStringLiteral("NEW-NAME"));
    again.setValue(QStringLiteral("kind"), qint64(2));
    ManagedObjectPtr same =
        VLCloudKitRecordMapping::applyRecord(again, *store.moc(), defaultSource, delegate);
    // The lookup by record name returns the very object created above, so no second item is
    // inserted.
    EXPECT_EQ(same, object);
    EXPECT_EQ(store.items().size(), 1);
    EXPECT_EQ(textOf(same), QStringLiteral("from the cloud"));
    EXPECT_EQ(same->value(QStringLiteral("kind")).toLongLong(), 2);
}

TEST_F(RecordMapping, ApplyRecordSkipsUnknownTypesAndMisfittingValues) {
    // A record type with no matching local entity yields a null object and inserts nothing.
    CloudRecord foreign(QStringLiteral("SomethingElse"),
                        CloudRecordID{QStringLiteral("X"), QStringLiteral("VLCloudKit")});
    EXPECT_FALSE(VLCloudKitRecordMapping::applyRecord(foreign, *store.moc(), defaultSource, delegate));
    EXPECT_TRUE(store.items().isEmpty());

    auto item = store.addItem(CClipboardItemKind::snippet, QStringLiteral("kept"));
    item->setValue(QStringLiteral("recordName"), QStringLiteral("R"));
    CloudRecord odd = record(QStringLiteral("R"));
    // A byte array where a date belongs does not fit the attribute, so that field is skipped and
    // the item keeps its earlier date.
    odd.setValue(QStringLiteral("date"), QByteArray("not a date"));
    ManagedObjectPtr object =
        VLCloudKitRecordMapping::applyRecord(odd, *store.moc(), defaultSource, delegate);
    EXPECT_EQ(object, item);
    EXPECT_EQ(item->value(QStringLiteral("date")).toDateTime().toMSecsSinceEpoch(), 1700000000123);
}

TEST_F(RecordMapping, SameRecordNameTwiceFindsAndDeletesOnlyTheFirst) {
    auto first = store.addItem(CClipboardItemKind::snippet, QStringLiteral("first"));
    auto second = store.addItem(CClipboardItemKind::snippet, QStringLiteral("second"));
    ManagedObjectPtr large = store.moc()->insertNewObject(QStringLiteral("CClipboardLargeData"));
    // Two items share one record name, next to a large-data object that has none.
    for (const auto& object : {first, second}) {
        object->setValue(QStringLiteral("recordName"), QStringLiteral("TWIN"));
    }
    large->setValue(QStringLiteral("stringValue"), QStringLiteral("large"));
    store.moc()->save();

    // Lookup by record name returns the first of the two matches.
    EXPECT_EQ(defaultSource.managedObjectFrom(record(QStringLiteral("TWIN"))), first);
    // deleteWith removes only that first match; after the save, the second item and the large-data
    // object are still in the store.
    delegate.deleteWith(CloudRecordID{QStringLiteral("TWIN"), QStringLiteral("VLCloudKit")});
    store.moc()->save();
    EXPECT_EQ(texts(store.items()), QStringList{"second"});
    EXPECT_EQ(store.moc()
                  ->executeFetchRequest(
                      FetchRequest{QStringLiteral("CClipboardLargeData"), Predicate::all(), {}, {}})
                  .size(),
              1);
}
