/*
 * Runs the synchronizer against a real CouchDB-protocol server with two machines. Each machine has
 * its own store, client and synchronizer, while both use the test's database prefix. The tests
 * cover entries and deletions travelling between machines, a changes feed failing part-way, edits
 * and deletions made by another client, and a save that meets a newer revision. That other client
 * is either the server's request() or something placed between client and server: a scripted proxy
 * or a wrapping database.
 */
#include "PouchdbTestSuite.h"
#include "ScriptedHttpServer.h"
#include "SyncTestSupport.h"
#include "TestSupport.h"

#include "sync/VLCloudKit.h"
#include "sync/VLCloudKitSynchronizer.h"
#include "sync/ZerazCloudKitDataSource.h"
#include "sync/couch/CouchDatabase.h"

#include <QJsonDocument>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Passes everything on to a real database; when armed, lets another client change the
// record on the server just before a save, so the save meets a newer revision.
class InterferingDatabase final : public CloudDatabase {
public:
    InterferingDatabase(std::shared_ptr<CloudDatabase> inner,
                        std::function<void(const CloudRecord&)> interfere)
        : m_inner(std::move(inner)), m_interfere(std::move(interfere)) {}

    // One-shot: saveRecord disarms it before interfering, so only the next save meets the change.
    bool armed = false;

    void saveZone(const CloudRecordZone& zone, ZoneCompletion completion) override {
        m_inner->saveZone(zone, std::move(completion));
    }
    void fetchRecord(const CloudRecordID& recordID, RecordCompletion completion) override {
        m_inner->fetchRecord(recordID, std::move(completion));
    }
    void saveRecord(const CloudRecord& record, RecordCompletion completion) override {
        if (armed) {
            armed = false;
            // The interference runs to completion before the inner save starts, so the server
            // already holds a newer revision than the record being saved.
            m_interfere(record);
        }
        m_inner->saveRecord(record, std::move(completion));
    }
    void deleteRecord(const CloudRecordID& recordID, DeleteCompletion completion) override {
        m_inner->deleteRecord(recordID, std::move(completion));
    }
    void fetchZoneChanges(const CloudRecordZoneID& zoneID, const std::optional<CloudServerChangeToken>& token,
                          ZoneChangesHandlers handlers) override {
        m_inner->fetchZoneChanges(zoneID, token, std::move(handlers));
    }
    void setLogger(Logger logger) override { m_inner->setLogger(std::move(logger)); }
    QString description() const override { return m_inner->description(); }

private:
    std::shared_ptr<CloudDatabase> m_inner;
    std::function<void(const CloudRecord&)> m_interfere;
};

// One machine: its own store, settings file, client and synchronizer.
struct Machine {
    LocalStore store;
    std::shared_ptr<CloudDatabase> database;
    std::unique_ptr<VLCloudKit> ck;
    std::unique_ptr<VLCloudKitSynchronizer> synchronizer;

    // Builds the client and synchronizer on the given database over this machine's store context.
    // It then blocks for up to 20 seconds until the client reports ready.
    void connect(std::shared_ptr<CloudDatabase> db) {
        database = std::move(db);
        ck = std::make_unique<VLCloudKit>(store.moc(), QStringLiteral("iCloud.io.github.zeraz"),
                                          QStringLiteral("VLCloudKit"), database, store.userDefaults());
        ck->setDataSource(std::make_shared<ZerazCloudKitDataSource>(store.moc()));
        synchronizer = std::make_unique<VLCloudKitSynchronizer>(store.moc(), ck.get());
        EXPECT_TRUE(waitUntil([&] { return ck->isReady(); }, 20000));
    }

    // Blocks until the completion arrives, for up to 60 seconds. It returns false both on a
    // timeout and when the run reported no changes.
    bool sync() {
        std::optional<bool> result;
        synchronizer->start([&](bool changes) { result = changes; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 60000));
        return result.value_or(false);
    }

    // Returns the object handed to the completion, or null if the completion did not come within
    // 20 seconds.
    ManagedObjectPtr save(const ManagedObjectPtr& object) {
        ManagedObjectPtr result;
        bool done = false;
        ck->save(object, [&](ManagedObjectPtr saved) {
            result = saved;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }, 20000));
        return result;
    }

    QString recordName(const QString& text) {
        return store.itemWithText(text)->value(QStringLiteral("recordName")).toString();
    }
};

class TwoMachines : public PouchdbTestSuite {
protected:
    TwoMachines() : PouchdbTestSuite(QLatin1Char('s')) {}

    // Every database uses the server's admin credentials and the test's prefix. Passing a URL,
    // such as a proxy's, changes only where the requests go.
    std::shared_ptr<CouchDatabase> database(const QUrl& url = QUrl()) const {
        return std::make_shared<CouchDatabase>(
            CouchAccount{url.isValid() ? url : server->url(), server->user(), server->password(), prefix});
    }
    // Example: prefix "sab12cd34-" and name R give "/sab12cd34-vlcloudkit/R".
    QString documentPath(const QString& recordName) const {
        return QStringLiteral("/") + prefix + QStringLiteral("vlcloudkit/") + recordName;
    }
    // Another client rewrites a document's text.
    void changeTextOnServer(const QString& recordName, const QString& text) const {
        // The fetched document carries its _rev, so the PUT below is accepted as the next
        // revision, and 201 confirms the write.
        QJsonObject doc = server->request("GET", documentPath(recordName)).json();
        ASSERT_FALSE(doc.isEmpty());
        doc.insert(QStringLiteral("stringValue"), text);
        ASSERT_EQ(server->request("PUT", documentPath(recordName), QJsonDocument(doc).toJson()).status, 201);
    }

    CloudClientTestDefaults cloudDefaults;
    TestEnvironment env;
};

// Both dates have milliseconds, so the tests can check that dates survive the round trip exactly.
const QDateTime linkDate = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
const QDateTime snippetDate = QDateTime::fromMSecsSinceEpoch(1700000999456, Qt::UTC);

} // namespace

TEST_F(TwoMachines, EntriesAndDeletionsTravelBetweenThem) {
    Machine a;
    Machine b;
    a.connect(database());
    b.connect(database());

    a.store.addItem(CClipboardItemKind::url, QStringLiteral("https://example.org/page"), linkDate);
    a.store.addItem(CClipboardItemKind::snippet, QStringLiteral("my snippet"), snippetDate);
    a.store.addItem(CClipboardItemKind::recent, QStringLiteral("stays on A"));
    EXPECT_TRUE(a.sync());

    EXPECT_TRUE(b.sync());
    // The recent entry does not travel: B receives only the link and the snippet.
    ASSERT_EQ(b.store.items().size(), 2);
    auto link = b.store.itemWithText(QStringLiteral("https://example.org/page"));
    auto snippet = b.store.itemWithText(QStringLiteral("my snippet"));
    ASSERT_TRUE(link && snippet);
    EXPECT_EQ(link->value(QStringLiteral("kind")).toLongLong(), 1);
    EXPECT_EQ(snippet->value(QStringLiteral("kind")).toLongLong(), 2);
    EXPECT_EQ(link->value(QStringLiteral("date")).toDateTime(), linkDate);
    EXPECT_EQ(snippet->value(QStringLiteral("date")).toDateTime(), snippetDate);
    EXPECT_TRUE(snippet->value(QStringLiteral("isUploaded")).toBool());
    EXPECT_FALSE(snippet->value(QStringLiteral("markedForDeletion")).toBool());
    EXPECT_FALSE(snippet->value(QStringLiteral("hasLargeData")).toBool());
    EXPECT_EQ(snippet->value(QStringLiteral("recordName")).toString(),
              a.recordName(QStringLiteral("my snippet")));

    // B deletes the snippet with cloud sync on: marked, deleted in the cloud, then locally.
    snippet->setValue(QStringLiteral("markedForDeletion"), true);
    b.store.moc()->save();
    std::optional<bool> deleted;
    b.ck->deleteObject(snippet, [&](bool ok) { deleted = ok; });
    ASSERT_TRUE(waitUntil([&] { return deleted.has_value(); }, 20000));
    ASSERT_EQ(deleted, true);
    b.store.moc()->deleteObject(snippet);
    b.store.moc()->save();

    EXPECT_TRUE(a.sync());
    EXPECT_FALSE(a.store.itemWithText(QStringLiteral("my snippet")));
    EXPECT_TRUE(a.store.itemWithText(QStringLiteral("https://example.org/page")));
    EXPECT_TRUE(a.store.itemWithText(QStringLiteral("stays on A")));
    // No log line may contain an entry's text or the server password.
    for (const QString& line : env.logLines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("my snippet"))) << line.toStdString();
        EXPECT_FALSE(line.contains(server->password())) << line.toStdString();
    }
}

TEST_F(TwoMachines, FetchInterruptedByAnErrorKeepsTheOldTokenAndDeliversWhatCameBefore) {
    Machine a;
    Machine b;
    a.connect(database());
    // B reaches the server through this proxy, while A talks to the server directly.
    ScriptedHttpServer proxy(server->url());
    int changesRequests = 0;
    bool failSecondPage = false;
    proxy.setScript(
        [&](const ScriptedHttpServer::Request& request) -> std::optional<ScriptedHttpServer::Answer> {
            // The counter only advances while the failure is armed, so B's earlier syncs do not
            // use up the count.
            if (request.path.contains("/_changes") && failSecondPage && ++changesRequests == 2) {
                return ScriptedHttpServer::Answer{500, "text/html", "<html>Internal error</html>", false};
            }
            return std::nullopt;
        });
    auto bDatabase = database(proxy.url());
    // With a page size of 2, the five new entries need several pages. The first page's two entries
    // arrive before the second request fails.
    bDatabase->setChangesPageSize(2);
    b.connect(bDatabase);
    b.sync();
    const auto oldToken = b.ck->serverChangeToken();
    ASSERT_TRUE(oldToken);

    for (int i = 0; i < 5; ++i) {
        a.store.addItem(CClipboardItemKind::snippet, QStringLiteral("snippet %1").arg(i));
    }
    a.sync();

    failSecondPage = true;
    // The run still reports changes because the first page was applied. The token stays at its old
    // value, so the next run fetches again from there.
    EXPECT_TRUE(b.sync());
    EXPECT_EQ(b.store.items().size(), 2); // the first page arrived and was kept
    EXPECT_EQ(b.ck->serverChangeToken(), oldToken);
    EXPECT_TRUE(
        env.loggedStartingWith(QStringLiteral("--VLCloudKit: Error <CKError: ServerRejected \"HTTP 500")));

    failSecondPage = false;
    EXPECT_TRUE(b.sync());
    // Fetching from the old token delivers the first page again. A count of 5 shows those entries
    // were matched to the existing ones rather than added twice.
    EXPECT_EQ(b.store.items().size(), 5); // no duplicates of the first page
    EXPECT_NE(b.ck->serverChangeToken(), oldToken);
}

TEST_F(TwoMachines, ARecordChangedByAnotherClientIsApplied) {
    Machine a;
    a.connect(database());
    a.store.addItem(CClipboardItemKind::snippet, QStringLiteral("before"));
    a.sync();
    const QString name = a.recordName(QStringLiteral("before"));
    changeTextOnServer(name, QStringLiteral("after"));

    EXPECT_TRUE(a.sync());
    ASSERT_EQ(a.store.items().size(), 1);
    auto item = a.store.itemWithText(QStringLiteral("after"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->value(QStringLiteral("recordName")).toString(), name);
    EXPECT_TRUE(item->value(QStringLiteral("isUploaded")).toBool());
}

TEST_F(TwoMachines, ASaveThatMeetsANewerRevisionFailsStaysPendingAndSucceedsNextRun) {
    Machine a;
    // The wrapper rewrites the server's document just before the armed save, so the save carries a
    // stale revision.
    auto interfering = std::make_shared<InterferingDatabase>(database(), [this](const CloudRecord& record) {
        changeTextOnServer(record.recordID().recordName, QStringLiteral("written elsewhere"));
    });
    a.connect(interfering);
    auto item = a.store.addItem(CClipboardItemKind::snippet, QStringLiteral("mine"));
    a.sync();
    const QString name = a.recordName(QStringLiteral("mine"));

    item->setValue(QStringLiteral("notes"), QStringLiteral("local edit"));
    // isUploaded is cleared by hand so the entry counts as pending.
    item->setValue(QStringLiteral("isUploaded"), false);
    a.store.moc()->save();
    interfering->armed = true;
    a.save(item);
    EXPECT_TRUE(
        env.loggedStartingWith(QStringLiteral("--VLCloudKit: Save error <CKError: ServerRecordChanged")));
    // A rejected save leaves the entry pending.
    EXPECT_FALSE(item->value(QStringLiteral("isUploaded")).toBool());

    // The next run uploads it again. The server document then has the local note and the local
    // text, replacing the other client's text.
    a.sync();
    EXPECT_TRUE(item->value(QStringLiteral("isUploaded")).toBool());
    EXPECT_EQ(item->value(QStringLiteral("recordName")).toString(), name);
    const QJsonObject doc = server->request("GET", documentPath(name)).json();
    EXPECT_EQ(doc.value(QStringLiteral("notes")).toString(), QStringLiteral("local edit"));
    EXPECT_EQ(doc.value(QStringLiteral("stringValue")).toString(), QStringLiteral("mine"));
}

TEST_F(TwoMachines, ARecordDeletedElsewhereBeforeASaveIsCreatedAnewUnderANewName) {
    Machine a;
    a.connect(database());
    auto item = a.store.addItem(CClipboardItemKind::snippet, QStringLiteral("survivor"));
    a.sync();
    const QString oldName = a.recordName(QStringLiteral("survivor"));
    const QJsonObject doc = server->request("GET", documentPath(oldName)).json();
    // Deletes the document as another client would, passing its current revision; 200 confirms the
    // deletion.
    ASSERT_EQ(server
                  ->request("DELETE", documentPath(oldName) + QStringLiteral("?rev=") +
                                          doc.value(QStringLiteral("_rev")).toString())
                  .status,
              200);

    // The kind is changed so the server copy can be checked below, where the test expects 4.
    item->setValue(QStringLiteral("kind"), qint64(CClipboardItemKind::protected_));
    item->setValue(QStringLiteral("isUploaded"), false);
    a.store.moc()->save();
    a.sync();

    ASSERT_EQ(a.store.items().size(), 1);
    const QString newName = item->value(QStringLiteral("recordName")).toString();
    // The save creates a record under a new name rather than reviving the old one, which stays
    // 404.
    EXPECT_NE(newName, oldName);
    EXPECT_TRUE(item->value(QStringLiteral("isUploaded")).toBool());
    EXPECT_EQ(server->request("GET", documentPath(newName)).json().value(QStringLiteral("kind")).toInt(), 4);
    EXPECT_EQ(server->request("GET", documentPath(oldName)).status, 404);
}
