/*
 * Tests the cloud sync client against an in-memory cloud database and a local store, driving its
 * zone setup, save, delete and change-query paths. Each test gets a fresh fixture: a test
 * environment that captures log lines, a local store, and a fake database shared between the test
 * and the client. The helpers block on the event loop until a callback fires, then keep running
 * events a little longer so that a second call of the same callback is counted and fails the
 * check. Results are read back from three places: the local entry's fields, the fake database's
 * records and request log, and the captured log lines.
 */
#include "SyncTestSupport.h"
#include "TestSupport.h"

#include "platform/inmemory/InMemoryCloudDatabase.h"
#include "sync/VLCloudKit.h"
#include "sync/ZerazCloudKitDataSource.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using Op = InMemoryCloudDatabase::Operation;

class CloudClient : public ::testing::Test {
protected:
    // Declared first, so it is constructed before the environment, store and database declared at
    // the end of the class and destroyed after them.
    CloudClientTestDefaults cloudDefaults;

    // Passing false lets a test watch the client before its zone exists. With true, a timeout only
    // records a failure, and the client is still returned.
    std::unique_ptr<VLCloudKit> makeClient(bool waitForZone = true) {
        auto client = std::make_unique<VLCloudKit>(store.moc(), QStringLiteral("iCloud.test"),
                                                   QStringLiteral("VLCloudKit"), cloud, store.userDefaults());
        // The data source is set before the wait, so it is already in place by the time the client
        // reports ready.
        client->setDataSource(std::make_shared<ZerazCloudKitDataSource>(store.moc()));
        if (waitForZone) {
            EXPECT_TRUE(waitUntil([&] { return client->isReady(); }));
        }
        return client;
    }

    // Returns whatever the callback delivered, or a null pointer if it never fired. The extra five
    // event rounds make a duplicate callback show up as calls == 2.
    ManagedObjectPtr saveAndWait(VLCloudKit& client, const ManagedObjectPtr& object) {
        ManagedObjectPtr result;
        int calls = 0;
        client.save(object, [&](ManagedObjectPtr saved) {
            result = saved;
            ++calls;
        });
        EXPECT_TRUE(waitUntil([&] { return calls > 0; }));
        processEventsFor(5);
        EXPECT_EQ(calls, 1);
        return result;
    }

    // Holds the three arguments of the query callback plus a count of how often the callback ran.
    struct Updates {
        QList<ManagedObjectPtr> objects;
        QStringList names;
        std::optional<CloudError> error;
        int calls = 0;
    };
    Updates queryAndWait(VLCloudKit& client) {
        Updates updates;
        client.queryUpdates(
            [&](QList<ManagedObjectPtr> objects, QStringList names, std::optional<CloudError> error) {
                updates.objects = objects;
                updates.names = names;
                updates.error = error;
                ++updates.calls;
            });
        EXPECT_TRUE(waitUntil([&] { return updates.calls > 0; }));
        processEventsFor(5);
        EXPECT_EQ(updates.calls, 1);
        return updates;
    }

    // Every record gets the same fixed date, so records built here differ only by name, text and
    // kind.
    CloudRecord cloudRecord(const QString& name, const QString& text, qint64 kind = 2) {
        CloudRecord record(QStringLiteral("CClipboardItem"),
                           CloudRecordID{name, QStringLiteral("VLCloudKit")});
        record.setValue(QStringLiteral("stringValue"), text);
        record.setValue(QStringLiteral("kind"), kind);
        record.setValue(QStringLiteral("date"), QDateTime::fromMSecsSinceEpoch(1650000000000, Qt::UTC));
        return record;
    }

    TestEnvironment env;
    LocalStore store;
    // Shared, so records the test puts here are the ones the client sees. It stays reachable after
    // setPrivateDB swaps the client's database.
    std::shared_ptr<InMemoryCloudDatabase> cloud = std::make_shared<InMemoryCloudDatabase>();
};

} // namespace

TEST_F(CloudClient, NotSignedInEveryOperationCompletesAtOnceWithItsNeutralResult) {
    cloud->setSignedIn(false);
    int zoneCreated = 0;
    auto client = makeClient(false);
    client->setDidCreateZone([&] { ++zoneCreated; });
    // Lets the zone attempt run and fail with NotAuthenticated before readiness is checked.
    processEventsFor(20);
    EXPECT_FALSE(client->isReady());
    EXPECT_EQ(zoneCreated, 0);
    EXPECT_TRUE(
        env.loggedStartingWith(QStringLiteral("--VLCloudKit: Zone error <CKError: NotAuthenticated")));
    auto item = store.addItem(CClipboardItemKind::snippet, QStringLiteral("secret text"));
    // Clearing the requests and log here means the checks below count only what the three calls
    // themselves produce.
    cloud->clearRequests();
    env.clearLog();

    ManagedObjectPtr saved;
    bool deleted = true;
    int calls = 0;
    client->save(item, [&](ManagedObjectPtr object) {
        saved = object;
        ++calls;
    });
    client->deleteObject(item, [&](bool ok) {
        deleted = ok;
        ++calls;
    });
    Updates updates;
    client->queryUpdates(
        [&](QList<ManagedObjectPtr> objects, QStringList names, std::optional<CloudError> error) {
            updates = Updates{objects, names, error, 1};
            ++calls;
        });
    // No event loop ran between the calls and this check, so all three callbacks must have fired
    // synchronously.
    EXPECT_EQ(calls, 3); // all at once, inside the calls
    EXPECT_EQ(saved, item);
    EXPECT_FALSE(item->value(QStringLiteral("isUploaded")).toBool());
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(updates.objects.isEmpty());
    EXPECT_TRUE(updates.names.isEmpty());
    EXPECT_FALSE(updates.error);
    EXPECT_TRUE(cloud->requests().isEmpty());
    EXPECT_EQ(env.countLogged(
                  QStringLiteral("--VLCloudKit: Can't save, not logged in to iCloud or zone not ready")),
              1);
    // The delete and the query each log this line once, which gives the count of 2. The save logs
    // its own line instead.
    EXPECT_EQ(env.countLogged(QStringLiteral("--VLCloudKit: Not logged in or zone not created")), 2);
    for (const QString& line : env.logLines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("secret text"))) << line.toStdString();
    }

    // The database exists, so fetching a record still asks it (and finds nothing).
    item->setValue(QStringLiteral("recordID"),
                   QVariant::fromValue(CKRecordID{QStringLiteral("VLCloudKit"), QStringLiteral("R")}));
    // Starts non-empty, so the check that it is empty afterwards proves the callback overwrote it.
    std::optional<CloudRecord> fetched = cloudRecord(QStringLiteral("x"), QStringLiteral("x"));
    bool fetchedDone = false;
    client->fetchCKRecordOf(item, [&](std::optional<CloudRecord> record) {
        fetched = record;
        fetchedDone = true;
    });
    EXPECT_TRUE(waitUntil([&] { return fetchedDone; }));
    EXPECT_FALSE(fetched);
    EXPECT_EQ(cloud->requests(), QStringList{"fetchRecord R"});
}

TEST_F(CloudClient, BecomesReadyOnceTheZoneIsSavedAndTellsDidCreateZoneOnce) {
    int zoneCreated = 0;
    auto client = makeClient(false);
    client->setDidCreateZone([&] { ++zoneCreated; });
    EXPECT_FALSE(client->isReady());
    // A save before the zone exists makes no request.
    auto item = store.addItem(CClipboardItemKind::snippet, QStringLiteral("early"));
    ManagedObjectPtr early;
    // Before the zone is ready, save hands the item back at once. The only request is the zone
    // save the constructor started.
    client->save(item, [&](ManagedObjectPtr object) { early = object; });
    EXPECT_EQ(early, item);
    EXPECT_EQ(cloud->requests(), QStringList{"saveZone VLCloudKit"});

    EXPECT_TRUE(waitUntil([&] { return client->isReady(); }));
    // The extra rounds would let a second didCreateZone call raise the count to 2.
    processEventsFor(10);
    EXPECT_EQ(zoneCreated, 1);
    EXPECT_TRUE(env.logged(QStringLiteral("--VLCloudKit: Zone created <CKRecordZone: zoneName=VLCloudKit>")));
}

TEST_F(CloudClient, SaveCreatesARecordUnderANewNameAndLinksTheEntry) {
    auto client = makeClient();
    auto item = store.addItem(CClipboardItemKind::snippet, QStringLiteral("snippet"));
    ManagedObjectPtr linked = saveAndWait(*client, item);
    ASSERT_EQ(linked, item);
    const QString name = item->value(QStringLiteral("recordName")).toString();
    // The record name must be an uppercase 8-4-4-4-12 hex UUID string.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
            .match(name)
            .hasMatch())
        << name.toStdString();
    EXPECT_TRUE(item->value(QStringLiteral("isUploaded")).toBool());
    EXPECT_FALSE(store.moc()->hasChanges()); // the client saved the context
    auto record = cloud->record(CloudRecordID{name, QStringLiteral("VLCloudKit")});
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value(QStringLiteral("stringValue")).toString(), QStringLiteral("snippet"));
    // The uploaded record still holds false, so isUploaded was set on the local entry only after
    // the upload.
    EXPECT_EQ(record->value(QStringLiteral("isUploaded")), QVariant(false)); // the value at upload time
    EXPECT_TRUE(env.logged(QStringLiteral("--VLCloudKit: Record not found on server, create it now")));

    // A second save updates the same record.
    item->setValue(QStringLiteral("notes"), QStringLiteral("n"));
    // The second save must reuse the stored name. The zone still holding one record shows it
    // updated rather than created.
    saveAndWait(*client, item);
    EXPECT_EQ(item->value(QStringLiteral("recordName")).toString(), name);
    EXPECT_EQ(cloud->records(QStringLiteral("VLCloudKit")).size(), 1);
    EXPECT_EQ(cloud->record(CloudRecordID{name, QStringLiteral("VLCloudKit")})->recordChangeTag(),
              QStringLiteral("2-mem"));
}

TEST_F(CloudClient, SaveOfARecordDeletedElsewhereCreatesItAnewUnderANewName) {
    auto client = makeClient();
    auto item = store.addItem(CClipboardItemKind::url, QStringLiteral("https://example.org"));
    saveAndWait(*client, item);
    const QString oldName = item->value(QStringLiteral("recordName")).toString();
    // Removing the record directly from the fake database stands for a deletion made on another
    // device, with the local entry still linked to the old name.
    cloud->removeRecord(CloudRecordID{oldName, QStringLiteral("VLCloudKit")});

    saveAndWait(*client, item);
    const QString newName = item->value(QStringLiteral("recordName")).toString();
    EXPECT_NE(newName, oldName);
    EXPECT_TRUE(cloud->record(CloudRecordID{newName, QStringLiteral("VLCloudKit")}));
}

TEST_F(CloudClient, FailedSaveLeavesTheEntryPending) {
    auto client = makeClient();
    auto item = store.addItem(CClipboardItemKind::snippet, QStringLiteral("snippet"));
    // failNext affects only the next SaveRecord call.
    cloud->failNext(Op::SaveRecord,
                    CloudError{CloudError::Code::ServerRecordChanged, QStringLiteral("conflict")});
    // The callback still hands back the item on failure. Only the missing flag and name show that
    // the save did not happen.
    EXPECT_EQ(saveAndWait(*client, item), item);
    EXPECT_FALSE(item->value(QStringLiteral("isUploaded")).toBool());
    EXPECT_FALSE(item->value(QStringLiteral("recordName")).isValid());
    EXPECT_TRUE(
        env.loggedStartingWith(QStringLiteral("--VLCloudKit: Save error <CKError: ServerRecordChanged")));
}

TEST_F(CloudClient, DeleteWithoutRecordMakesNoRequestAndFailuresAnswerFalse) {
    auto client = makeClient();
    auto item = store.addItem(CClipboardItemKind::snippet, QStringLiteral("never uploaded"));
    cloud->clearRequests();
    std::optional<bool> result;
    client->deleteObject(item, [&](bool ok) { result = ok; });
    // An entry with no record link is treated as already gone: the answer is true, it comes
    // synchronously, and no request is made.
    EXPECT_EQ(result, true);
    EXPECT_TRUE(cloud->requests().isEmpty());
    EXPECT_TRUE(env.logged(
        QStringLiteral("--VLCloudKit: Local obj is missing a recordID, means it was never uploaded to CK")));

    saveAndWait(*client, item);
    cloud->failNext(Op::DeleteRecord,
                    CloudError{CloudError::Code::NetworkFailure, QStringLiteral("offline")});
    result.reset();
    // The injected network failure makes this delete answer false, and the record stays on the
    // server.
    client->deleteObject(item, [&](bool ok) { result = ok; });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, false);

    result.reset();
    // The retry reaches the database because the injected failure was used up by the previous
    // call.
    client->deleteObject(item, [&](bool ok) { result = ok; });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, true);
    EXPECT_TRUE(cloud->records(QStringLiteral("VLCloudKit")).isEmpty());
    EXPECT_EQ(store.items().size(), 1); // the client never removes the local entry itself
}

TEST_F(CloudClient, QueryUpdatesAppliesChangesAndStoresTheTokenAfterACompleteFetch) {
    auto client = makeClient();
    // There are five live records and one deletion, so six changes at two per page make three
    // pages. That matches the two "more true" lines and one "more false" line checked below.
    cloud->setChangesPageSize(2);
    for (int i = 0; i < 5; ++i) {
        cloud->putRecord(cloudRecord(QStringLiteral("R%1").arg(i), QStringLiteral("text %1").arg(i)));
    }
    cloud->putRecord(cloudRecord(QStringLiteral("GONE"), QStringLiteral("gone")));
    cloud->removeRecord(CloudRecordID{QStringLiteral("GONE"), QStringLiteral("VLCloudKit")});
    EXPECT_FALSE(client->serverChangeToken());
    cloud->clearRequests();

    Updates updates = queryAndWait(*client);
    // One request with no token, even though the changes came back in three pages.
    EXPECT_EQ(cloud->requests(), QStringList{"fetchZoneChanges none"});
    EXPECT_EQ(updates.objects.size(), 5);
    // Deleted records are reported by name only, never as objects.
    EXPECT_EQ(updates.names, QStringList{"GONE"});
    EXPECT_FALSE(updates.error);
    EXPECT_EQ(store.items().size(), 5);
    ASSERT_TRUE(client->serverChangeToken());
    EXPECT_EQ(client->serverChangeToken()->value, QByteArray("7"));
    // Archived bytes in the settings file, forced to disk.
    UserDefaults reread(store.userDefaults().filePath());
    EXPECT_EQ(
        CloudServerChangeToken::unarchived(reread.object(VLCloudKit::serverChangeTokenKey).toByteArray()),
        client->serverChangeToken());
    EXPECT_EQ(env.countLogged(QStringLiteral("--VLCloudKit: more true")), 2);
    EXPECT_EQ(env.countLogged(QStringLiteral("--VLCloudKit: more false")), 1);

    // The next fetch starts from the token and finds nothing new.
    cloud->clearRequests();
    updates = queryAndWait(*client);
    // The second fetch sends the token stored by the first one.
    EXPECT_EQ(cloud->requests(), QStringList{"fetchZoneChanges 7"});
    EXPECT_TRUE(updates.objects.isEmpty());
}

TEST_F(CloudClient, FetchEndingInAnErrorDeliversWhatCameBeforeAndKeepsTheOldToken) {
    auto client = makeClient();
    cloud->putRecord(cloudRecord(QStringLiteral("OLD"), QStringLiteral("old")));
    queryAndWait(*client);
    const auto oldToken = client->serverChangeToken();
    ASSERT_TRUE(oldToken);

    cloud->setChangesPageSize(2);
    for (int i = 0; i < 4; ++i) {
        cloud->putRecord(cloudRecord(QStringLiteral("N%1").arg(i), QStringLiteral("new %1").arg(i)));
    }
    // With page size 2 and four new records, the first page delivers two objects and the second
    // page fails.
    cloud->failZoneChangesAtPage(
        1, CloudError{CloudError::Code::NetworkFailure, QStringLiteral("connection lost")});
    Updates updates = queryAndWait(*client);
    EXPECT_EQ(updates.objects.size(), 2);
    ASSERT_TRUE(updates.error);
    EXPECT_EQ(updates.error->code, CloudError::Code::NetworkFailure);
    // The token is stored only after a fetch completes without error, so a failed fetch leaves the
    // earlier token in place.
    EXPECT_EQ(client->serverChangeToken(), oldToken);

    // The next fetch starts again from the old point and gets everything.
    updates = queryAndWait(*client);
    EXPECT_EQ(updates.objects.size(), 4);
    EXPECT_FALSE(updates.error);
    EXPECT_EQ(store.items().size(), 5);
}

TEST_F(CloudClient, LogLinesOnlyWhileLoggingIsEnabledAndAlwaysPrefixed) {
    auto client = makeClient();
    // Logging is switched on and off through a static call, so the setting outlives this client.
    // It is turned back on below before the checks that expect log lines.
    VLCloudKit::setLoggingEnabled(false);
    env.clearLog();
    auto item = store.addItem(CClipboardItemKind::snippet, QStringLiteral("x"));
    saveAndWait(*client, item);
    queryAndWait(*client);
    EXPECT_TRUE(env.logLines().isEmpty());

    VLCloudKit::setLoggingEnabled(true);
    saveAndWait(*client, item);
    queryAndWait(*client);
    EXPECT_FALSE(env.logLines().isEmpty());
    for (const QString& line : env.logLines()) {
        // Every line must start with the client's prefix.
        EXPECT_TRUE(line.startsWith(QStringLiteral("--VLCloudKit: "))) << line.toStdString();
    }
}

TEST_F(CloudClient, ANewAccountForgetsTheTokenAndSavesTheZoneAgain) {
    auto client = makeClient();
    cloud->putRecord(cloudRecord(QStringLiteral("A"), QStringLiteral("a")));
    queryAndWait(*client);
    ASSERT_TRUE(client->serverChangeToken());

    auto other = std::make_shared<InMemoryCloudDatabase>();
    // Switching to another database clears readiness and the stored token at once, before any
    // event runs. The client then saves its zone in the new database.
    client->setPrivateDB(other);
    EXPECT_FALSE(client->isReady());
    EXPECT_FALSE(client->serverChangeToken());
    EXPECT_TRUE(waitUntil([&] { return client->isReady(); }));
    EXPECT_TRUE(other->hasZone(QStringLiteral("VLCloudKit")));
}
