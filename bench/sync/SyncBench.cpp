// Times the cloud sync against a local pouchdb-server: the first full sync of 1,000 pending
// entries, the download of 1,000 changed records into an empty store, and the cost of one
// request (over the network, and inside the client alone with the in-memory database).
#include "PouchdbServer.h"
#include "SyncTestSupport.h"

#include "platform/inmemory/InMemoryCloudDatabase.h"
#include "sync/VLCloudKit.h"
#include "sync/VLCloudKitSynchronizer.h"
#include "sync/ZerazCloudKitDataSource.h"
#include "sync/couch/CouchDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int entryCount = 1000;
constexpr int requestCount = 300;

// Blocks in the event loop, waiting at most 50 ms at a time, until `done` returns true. It has no
// overall limit, so it returns only once the condition holds.
void spinUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

// The members are destroyed in reverse order, so the synchronizer and the cloud client go before
// the store whose context they were given.
struct Machine {
    LocalStore store;
    std::unique_ptr<VLCloudKit> ck;
    std::unique_ptr<VLCloudKitSynchronizer> synchronizer;

    explicit Machine(std::shared_ptr<CloudDatabase> database) {
        ck = std::make_unique<VLCloudKit>(store.moc(), QStringLiteral("iCloud.bench"),
                                          QStringLiteral("VLCloudKit"), std::move(database),
                                          store.userDefaults());
        ck->setDataSource(std::make_shared<ZerazCloudKitDataSource>(store.moc()));
        synchronizer = std::make_unique<VLCloudKitSynchronizer>(store.moc(), ck.get());
        // Waits until the client is ready, so setup time is not counted in any timed sync.
        spinUntil([&] { return ck->isReady(); });
    }

    double timedSync() {
        QElapsedTimer timer;
        timer.start();
        bool done = false;
        // The success flag is ignored, so a failed sync is timed just like one that succeeds.
        synchronizer->start([&](bool) { done = true; });
        spinUntil([&] { return done; });
        return double(timer.nsecsElapsed()) / 1e6;
    }

    // Every entry is created as not uploaded and not marked, so all of them are pending for the
    // next sync.
    void addEntries(int count) {
        for (int i = 0; i < count; ++i) {
            ManagedObjectPtr object = store.moc()->insertNewObject(QStringLiteral("CClipboardItem"));
            object->setValue(QStringLiteral("stringValue"),
                             QStringLiteral("snippet number %1 with some text").arg(i));
            object->setValue(QStringLiteral("date"),
                             QDateTime::fromMSecsSinceEpoch(1700000000000 + i, Qt::UTC));
            // Kinds cycle 1, 2, 3, 4 and never include 0.
            object->setValue(QStringLiteral("kind"), qint64(i % 4 + 1));
            object->setValue(QStringLiteral("isUploaded"), false);
            object->setValue(QStringLiteral("markedForDeletion"), false);
            object->setValue(QStringLiteral("hasLargeData"), false);
        }
        // One save covers all new entries.
        store.moc()->save();
    }
};

void report(const char* what, double totalMs, int count) {
    // Reports the total and the per-item average, total divided by count. Stdout is flushed so
    // lines appear while the bench runs.
    std::printf("%-58s %9.1f ms total  %7.3f ms each\n", what, totalMs, totalMs / count);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    // The source folder is set from the build-time value only when the environment leaves it
    // empty.
    if (qEnvironmentVariableIsEmpty("ZERAZ_SOURCE_DIR")) {
        qputenv("ZERAZ_SOURCE_DIR", ZERAZ_SOURCE_DIR);
    }

    // The client alone: 1,000 uploads against the in-memory database.
    {
        // Scoped, so this in-memory client is destroyed before the server clients start.
        Machine local(std::make_shared<InMemoryCloudDatabase>());
        local.addEntries(entryCount);
        report("client only: full sync of 1,000 entries (in memory)", local.timedSync(), entryCount);
    }

    PouchdbServer server;
    // If no server is running, it prints the reason and exits with success instead of failing.
    if (!server.isRunning()) {
        std::printf("sync_bench: skipped the pouchdb-server figures: %s\n", qPrintable(server.error()));
        return 0;
    }
    const CouchAccount account{server.url(), server.user(), server.password(), QStringLiteral("bench-")};

    Machine a(std::make_shared<CouchDatabase>(account));
    a.addEntries(entryCount);
    report("pouchdb: first full sync of 1,000 pending entries", a.timedSync(), entryCount);

    // Uses the same account as `a`, so its first sync downloads what `a` uploaded.
    Machine b(std::make_shared<CouchDatabase>(account));
    const double download = b.timedSync();
    // A wrong count ends the run with status 1, since the download figure would mean nothing.
    if (b.store.items().size() != entryCount) {
        std::printf("sync_bench: download brought %lld entries, expected %d\n",
                    qlonglong(b.store.items().size()), entryCount);
        return 1;
    }
    report("pouchdb: download of 1,000 changed records (empty store)", download, entryCount);

    // One request: fetch the cloud record of an entry, one after another.
    const ManagedObjectPtr probe = a.store.items().first();
    QElapsedTimer timer;
    timer.start();
    // Each fetch is awaited before the next one starts, so the average is the cost of a single
    // request.
    for (int i = 0; i < requestCount; ++i) {
        bool done = false;
        a.ck->fetchCKRecordOf(probe, [&](std::optional<CloudRecord>) { done = true; });
        spinUntil([&] { return done; });
    }
    report("pouchdb: one record fetch (keep-alive), 300 in a row", double(timer.nsecsElapsed()) / 1e6,
           requestCount);

    // Runs last, when `a`'s entries are already uploaded, so it is reported as a single request.
    report("pouchdb: sync with nothing to do (one changes request)", a.timedSync(), 1);
    return 0;
}
