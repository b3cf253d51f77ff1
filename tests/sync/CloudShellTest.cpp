/*
 * Drives CloudShell, which decides when to sync, against an in-memory cloud database. Each test
 * builds a VLCloudKit client, a synchronizer on the same store, and a shell. The shell's database
 * factory counts its calls and hands back the same in-memory database. Progress signals are
 * recorded in order, and sync runs are counted from the client's log lines, so tests can check
 * both what the user sees and how many runs really started. Readiness, runs and progress arrive
 * asynchronously, so tests wait on the event loop.
 */
#include "SyncTestSupport.h"
#include "TestSupport.h"

#include "platform/Clock.h"
#include "platform/inmemory/InMemoryCloudDatabase.h"
#include "sync/CloudShell.h"
#include "sync/VLCloudKit.h"
#include "sync/VLCloudKitSynchronizer.h"

#include <gtest/gtest.h>

namespace {

class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        client = std::make_unique<VLCloudKit>(store.moc(), QStringLiteral("iCloud.test"),
                                              QStringLiteral("VLCloudKit"), cloud, store.userDefaults());
        synchronizer = std::make_unique<VLCloudKitSynchronizer>(store.moc(), client.get());
        // The factory is called only when the shell connects anew; databasesMade lets a test count
        // those calls.
        shell = std::make_unique<CloudShell>(settings, appDefaults, *client, *synchronizer, [this] {
            ++databasesMade;
            return cloud;
        });
        QObject::connect(shell.get(), &CloudShell::syncProgressChanged,
                         [this](bool inProgress) { progress.append(inProgress); });
    }
    // setupCloud and some tests change VLCloudKit's class-wide logging and ignored entities, so
    // both are put back here.
    void TearDown() override {
        VLCloudKit::setLoggingEnabled(false);
        VLCloudKit::setIgnoredEntities({});
    }

    // Counts runs by the line each run logs as it begins.
    int runsStarted() const {
        int runs = 0;
        for (const QString& line : env.logLines()) {
            runs += line.startsWith(QStringLiteral("--VLCloudKit: Sync start ")) ? 1 : 0;
        }
        return runs;
    }

    TestEnvironment env;
    LocalStore store;
    UserSettings settings{store.userDefaults()};
    AppStatusStore appDefaults{store.userDefaults()};
    std::shared_ptr<InMemoryCloudDatabase> cloud = std::make_shared<InMemoryCloudDatabase>();
    std::unique_ptr<VLCloudKit> client;
    std::unique_ptr<VLCloudKitSynchronizer> synchronizer;
    std::unique_ptr<CloudShell> shell;
    QList<bool> progress;
    int databasesMade = 0;
};

// Builds a local wall-clock time on a given day of one fixed month, so the hourly test can reason
// in local hours.
QDateTime local(int day, int hour, int minute) {
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute), Qt::LocalTime);
}

} // namespace

TEST_F(Shell, CloudOffResetsTheTokenAndStartsNothing) {
    // With iCloud off, syncWithCloud only drops the stored server change token: there is no
    // progress signal and no run.
    settings.setValue(false, UserPreferences::icloud);
    client->setServerChangeToken(CloudServerChangeToken{"5"});
    shell->syncWithCloud();
    EXPECT_TRUE(env.logged(QStringLiteral("Icloud is disabled, resetting token")));
    EXPECT_FALSE(store.userDefaults().object(VLCloudKit::serverChangeTokenKey).isValid());
    EXPECT_TRUE(progress.isEmpty());
    // The wait gives any queued run time to start, so a count of zero means none was scheduled.
    processEventsFor(20);
    EXPECT_EQ(runsStarted(), 0);
}

TEST_F(Shell, SyncWithCloudShowsProgressRemembersTheDateAndClearsProgressAfterTheRun) {
    VLCloudKit::setLoggingEnabled(true);
    settings.setValue(true, UserPreferences::icloud);
    ASSERT_TRUE(waitUntil([&] { return client->isReady(); }));
    // The clock is pinned so the stored lastSyncDate can be compared exactly.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1710000000000, Qt::UTC);
    Clock::setNowForTesting([now] { return now; });

    shell->syncWithCloud();
    // The true signal and the date are set inside syncWithCloud itself; the false arrives only
    // when the run ends.
    EXPECT_EQ(progress, QList<bool>{true});
    EXPECT_EQ(appDefaults.getDate(AppStatus::lastSyncDate), now);
    EXPECT_TRUE(waitUntil([&] { return progress.size() == 2; }));
    EXPECT_EQ(progress, (QList<bool>{true, false}));
    // The log line comes before the (queued) view update.
    EXPECT_TRUE(env.logged(QStringLiteral("Sync did finish with changes false")));
}

TEST_F(Shell, HourlySyncComparesGregorianYearMonthDayAndHour) {
    settings.setValue(true, UserPreferences::icloud);
    // Day 4 10:05 to day 5 10:50 differs in day, so it syncs. 10:05 to 10:50 on one day shares the
    // hour, so it does not. 10:55 to 11:05 is only ten minutes but crosses an hour, so it syncs.
    struct Case {
        QDateTime last;
        QDateTime now;
        bool syncs;
    } cases[] = {
        {local(4, 10, 5), local(5, 10, 50), true},
        {local(4, 10, 5), local(4, 10, 50), false},
        {local(4, 10, 55), local(4, 11, 5), true},
    };
    for (const Case& c : cases) {
        appDefaults.setValue(c.last, AppStatus::lastSyncDate);
        // The clock answers in UTC while the cases are written in local time, so the comparison
        // has to be made on local calendar fields.
        Clock::setNowForTesting([c] { return c.now.toUTC(); });
        env.clearLog();
        progress.clear();
        shell->syncSnippetsIfNeeded();
        EXPECT_EQ(!progress.isEmpty(), c.syncs)
            << c.last.toString().toStdString() << " -> " << c.now.toString().toStdString();
        EXPECT_EQ(env.logged(QStringLiteral("Snippets already synced in the last hour")), !c.syncs);
        // Each case waits for its run to end, so the next case starts with the synchronizer idle.
        EXPECT_TRUE(waitUntil([&] { return !synchronizer->isSyncing(); }));
        processEventsFor(10);
    }
}

TEST_F(Shell, NeverSyncedReadsAsNowAndStartsNoHourlySync) {
    // No lastSyncDate has been stored, and the shell reads that as the current time, which falls
    // in the current hour.
    shell->syncSnippetsIfNeeded();
    EXPECT_TRUE(env.logged(QStringLiteral("Snippets already synced in the last hour")));
}

TEST_F(Shell, SetupCloudWithCloudOnRunsExactlyOneSyncOnceTheZoneExists) {
    settings.setValue(true, UserPreferences::icloud);
    shell->setupCloud();
    EXPECT_TRUE(VLCloudKit::loggingEnabled());
    EXPECT_EQ(VLCloudKit::ignoredEntities(), QStringList{"CClipboardLargeData"});
    // The sync follows once setupCloud has created the zone, and the extra wait checks that no
    // second run follows.
    EXPECT_TRUE(waitUntil([&] { return progress.size() == 2; }));
    processEventsFor(30);
    EXPECT_EQ(progress, (QList<bool>{true, false}));
    EXPECT_EQ(runsStarted(), 1);
}

TEST_F(Shell, SetupCloudWithCloudOffRunsNoSync) {
    settings.setValue(false, UserPreferences::icloud);
    // With iCloud off, setup still brings the client up but starts no run.
    shell->setupCloud();
    EXPECT_TRUE(waitUntil([&] { return client->isReady(); }));
    processEventsFor(30);
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_EQ(runsStarted(), 0);
}

TEST_F(Shell, ReconfigureConnectsAnewThroughTheAccountDatabase) {
    settings.setValue(true, UserPreferences::icloud);
    ASSERT_TRUE(waitUntil([&] { return client->isReady(); }));
    client->setServerChangeToken(CloudServerChangeToken{"5"});
    // reconfigureCloud asks the factory for a new database once, forgets the old token and runs a
    // sync against the new zone.
    shell->reconfigureCloud();
    EXPECT_EQ(databasesMade, 1);
    EXPECT_FALSE(client->serverChangeToken()) << "the old server's token is forgotten";
    EXPECT_TRUE(waitUntil([&] { return progress.size() == 2; })) << "the new zone starts a sync";
}

TEST_F(Shell, MenuSyncRunsEvenWithCloudOffAndKeepsTheToken) {
    VLCloudKit::setLoggingEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return client->isReady(); }));
    client->setServerChangeToken(CloudServerChangeToken{"0"});
    // The menu button syncs whatever the iCloud setting is. Unlike syncWithCloud, it keeps the
    // token and emits neither a progress signal nor the finish log line.
    shell->handleIcloudButton();
    EXPECT_TRUE(waitUntil([&] { return runsStarted() == 1 && !synchronizer->isSyncing(); }));
    EXPECT_TRUE(client->serverChangeToken());
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_FALSE(env.loggedStartingWith(QStringLiteral("Sync did finish")));
}
