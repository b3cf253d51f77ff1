/*
 * Tests the synchronizer against an in-memory cloud. That cloud records each request, can fail a
 * chosen operation and reports how many requests were in flight at once. Each test owns a fresh
 * store and cloud. makeClient builds the client and synchronizer, then clears the request list and
 * log so only the runs under test are seen.
 */
#include "SyncTestSupport.h"
#include "TestSupport.h"

#include "platform/inmemory/InMemoryCloudDatabase.h"
#include "sync/VLCloudKit.h"
#include "sync/VLCloudKitSynchronizer.h"
#include "sync/ZerazCloudKitDataSource.h"

#include <gtest/gtest.h>

namespace {

class Synchronizer : public ::testing::Test {
protected:
    CloudClientTestDefaults cloudDefaults;

    // Passing false skips the readiness wait, for a client that never becomes ready. Requests and
    // log are cleared afterwards so setup traffic never reaches the assertions.
    void makeClient(bool waitForZone = true) {
        client = std::make_unique<VLCloudKit>(store.moc(), QStringLiteral("iCloud.test"),
                                              QStringLiteral("VLCloudKit"), cloud, store.userDefaults());
        client->setDataSource(std::make_shared<ZerazCloudKitDataSource>(store.moc()));
        synchronizer = std::make_unique<VLCloudKitSynchronizer>(store.moc(), client.get());
        if (waitForZone) {
            ASSERT_TRUE(waitUntil([&] { return client->isReady(); }));
        }
        cloud->clearRequests();
        env.clearLog();
    }

    // Waits for the first completion, then keeps processing events briefly to catch a second call.
    // Exactly one call is expected, and the synchronizer must be idle afterwards.
    bool runAndWait() {
        std::optional<bool> result;
        int calls = 0;
        synchronizer->start([&](bool changes) {
            result = changes;
            ++calls;
        });
        EXPECT_TRUE(waitUntil([&] { return calls > 0; }));
        processEventsFor(10);
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(synchronizer->isSyncing());
        return result.value_or(false);
    }

    TestEnvironment env;
    LocalStore store;
    // The test and the client share this cloud, so the test can script and inspect what the client
    // uses.
    std::shared_ptr<InMemoryCloudDatabase> cloud = std::make_shared<InMemoryCloudDatabase>();
    std::unique_ptr<VLCloudKit> client;
    std::unique_ptr<VLCloudKitSynchronizer> synchronizer;
};

} // namespace

TEST_F(Synchronizer, NothingPendingAndNothingInTheCloudReportsNoChanges) {
    makeClient();
    EXPECT_FALSE(runAndWait());
    EXPECT_TRUE(env.logged(QStringLiteral("--VLCloudKit: Found local objs to upload: 0")));
    EXPECT_TRUE(env.logged(QStringLiteral("--VLCloudKit: Found local objs to delete: 0")));
    EXPECT_TRUE(env.logged(QStringLiteral("--VLCloudKit: Found cloud objs to save 0")));
    EXPECT_TRUE(env.logged(QStringLiteral("--VLCloudKit: Found cloud objs to delete 0")));
    EXPECT_TRUE(env.loggedStartingWith(QStringLiteral("--VLCloudKit: Upload finish true ")));
    // With nothing pending, only a fetch is sent, and with no token yet it starts from none.
    EXPECT_EQ(cloud->requests(), QStringList{"fetchZoneChanges none"});
}

TEST_F(Synchronizer, UploadsThenDeletionsThenOneFetchStrictlyInOrder) {
    makeClient();
    auto gone = store.addItem(CClipboardItemKind::snippet, QStringLiteral("to delete"));
    // The first run uploads "to delete" so it gets a record name and can later be deleted in the
    // cloud.
    ASSERT_TRUE(runAndWait()); // uploaded and reported back
    const QString goneName = gone->value(QStringLiteral("recordName")).toString();
    gone->setValue(QStringLiteral("markedForDeletion"), true);
    store.addItem(CClipboardItemKind::snippet, QStringLiteral("first"));
    store.addItem(CClipboardItemKind::url, QStringLiteral("https://second.example"));
    // The recent entry stays local, so of the three new entries only two are saved. With the
    // deletion and the fetch, that makes four requests.
    store.addItem(CClipboardItemKind::recent, QStringLiteral("recent stays local"));
    cloud->clearRequests();

    EXPECT_TRUE(runAndWait());
    // Each request was sent only after the previous one had completed.
    EXPECT_EQ(cloud->maxRequestsInFlight(), 1);
    ASSERT_EQ(cloud->requests().size(), 4);
    EXPECT_TRUE(cloud->requests().at(0).startsWith(QStringLiteral("saveRecord ")));
    EXPECT_TRUE(cloud->requests().at(1).startsWith(QStringLiteral("saveRecord ")));
    EXPECT_EQ(cloud->requests().at(2), QStringLiteral("deleteRecord ") + goneName);
    EXPECT_TRUE(cloud->requests().at(3).startsWith(QStringLiteral("fetchZoneChanges ")));
    // The deletion came back with the download and removed the entry; the context is saved.
    EXPECT_FALSE(store.itemWithText(QStringLiteral("to delete")));
    EXPECT_EQ(store.items().size(), 3);
    EXPECT_FALSE(store.moc()->hasChanges());
    // The cloud keeps only the two new uploads, since the marked record was deleted there.
    EXPECT_EQ(cloud->records(QStringLiteral("VLCloudKit")).size(), 2);
}

// The entry has no record in the cloud, so nothing is deleted there. It keeps its mark, stays in
// the store, and the run reports no changes.
TEST_F(Synchronizer, DeletionOfAnEntryNeverUploadedLeavesItMarked) {
    makeClient();
    auto item = store.addItem(CClipboardItemKind::recent, QStringLiteral("never uploaded"));
    item->setValue(QStringLiteral("markedForDeletion"), true);
    store.moc()->save();
    EXPECT_FALSE(runAndWait());
    EXPECT_EQ(store.items().size(), 1);
    EXPECT_TRUE(item->value(QStringLiteral("markedForDeletion")).toBool());
}

TEST_F(Synchronizer, FailedUploadStaysPendingAndGoesUpNextRun) {
    makeClient();
    auto item = store.addItem(CClipboardItemKind::snippet, QStringLiteral("s"));
    // Only the next save fails, so the second run retries the same entry and succeeds.
    cloud->failNext(InMemoryCloudDatabase::Operation::SaveRecord,
                    CloudError{CloudError::Code::ServerRecordChanged, QStringLiteral("conflict")});
    EXPECT_FALSE(runAndWait());
    EXPECT_FALSE(item->value(QStringLiteral("isUploaded")).toBool());
    EXPECT_TRUE(runAndWait());
    EXPECT_TRUE(item->value(QStringLiteral("isUploaded")).toBool());
}

// The cloud reports not signed in, so the client never becomes ready. Even with 200 pending
// entries, start completes before returning and sends nothing.
TEST_F(Synchronizer, NotReadyClientFinishesAtOnceWithFalse) {
    cloud->setSignedIn(false);
    makeClient(false);
    processEventsFor(10);
    for (int i = 0; i < 200; ++i) {
        store.addItem(CClipboardItemKind::snippet, QStringLiteral("s%1").arg(i));
    }
    std::optional<bool> result;
    synchronizer->start([&](bool changes) { result = changes; });
    EXPECT_EQ(result, false); // inside the call
    EXPECT_TRUE(cloud->requests().isEmpty());
}

// With nothing pending, startUpload calls back with true before returning and leaves the
// synchronizer idle.
TEST_F(Synchronizer, StartUploadWithEmptyListsCompletesAtOnce) {
    makeClient();
    std::optional<bool> result;
    synchronizer->startUpload([&](bool done) { result = done; });
    EXPECT_EQ(result, true);
    EXPECT_FALSE(synchronizer->isSyncing());
}

// startDownload applies the fetched record to the context but leaves the save to the caller, so
// the context still has changes.
TEST_F(Synchronizer, StartDownloadAppliesButDoesNotSave) {
    makeClient();
    CloudRecord record(QStringLiteral("CClipboardItem"),
                       CloudRecordID{QStringLiteral("R"), QStringLiteral("VLCloudKit")});
    record.setValue(QStringLiteral("stringValue"), QStringLiteral("remote"));
    record.setValue(QStringLiteral("kind"), qint64(2));
    cloud->putRecord(record);
    std::optional<bool> result;
    synchronizer->startDownload([&](bool changes) { result = changes; });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, true);
    EXPECT_TRUE(store.moc()->hasChanges());
}

// Two starts during the first run share one follow-up run, and each of the three callbacks is
// called once.
TEST_F(Synchronizer, StartsDuringARunShareOneFollowUpRunAndEveryCallerHearsOnce) {
    makeClient();
    store.addItem(CClipboardItemKind::snippet, QStringLiteral("one"));
    QList<int> calls(3, 0);
    QList<bool> results(3, false);
    synchronizer->start([&](bool changes) {
        ++calls[0];
        results[0] = changes;
    });
    EXPECT_TRUE(synchronizer->isSyncing());
    for (int i = 1; i < 3; ++i) {
        synchronizer->start([&, i](bool changes) {
            ++calls[i];
            results[i] = changes;
        });
    }
    EXPECT_TRUE(waitUntil([&] { return calls[1] > 0 && calls[2] > 0; }));
    processEventsFor(30);
    // The first run uploads the one entry, and the follow-up finds nothing new to upload.
    EXPECT_EQ(calls, (QList<int>{1, 1, 1}));
    EXPECT_EQ(env.countLogged(QStringLiteral("--VLCloudKit: Found local objs to upload: 1")), 1);
    EXPECT_EQ(env.countLogged(QStringLiteral("--VLCloudKit: Found local objs to upload: 0")), 1);
    int runs = 0;
    for (const QString& line : env.logLines()) {
        runs += line.startsWith(QStringLiteral("--VLCloudKit: Sync start ")) ? 1 : 0;
    }
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(results[0]);
    EXPECT_FALSE(results[1]); // the follow-up found nothing new
    // Requests never overlapped: every request of the first run precedes the second run's.
    EXPECT_EQ(cloud->requests().size(), 3);
    EXPECT_TRUE(cloud->requests().at(0).startsWith(QStringLiteral("saveRecord ")));
    // The first run's fetch is sent without a token; the follow-up's fetch comes only after it.
    EXPECT_TRUE(cloud->requests().at(1).startsWith(QStringLiteral("fetchZoneChanges none")));
    EXPECT_TRUE(cloud->requests().at(2).startsWith(QStringLiteral("fetchZoneChanges ")));
    EXPECT_EQ(cloud->maxRequestsInFlight(), 1);
    EXPECT_FALSE(synchronizer->isSyncing());
}
