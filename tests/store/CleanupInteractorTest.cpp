/*
 * Drives CleanupInteractor against a fixture store and checks both what it deletes and what it
 * logs. Each test adds dated entries, then runs a pass through the cleanup helper. The helper
 * stores the day and keep settings and clears the log, so the first log line is that pass's own
 * summary. The test then inspects the log, the repository and, after openRepository, the saved
 * file. The cases cover keeping the newest entries per kind, the strict date comparison, marked
 * entries, large data, clamped durations and per-entry lines that appear only at debug level.
 */
#include "StoreFixture.h"

#include "store/CleanupInteractor.h"
#include "store/FetchedResultsController.h"

#include <QLoggingCategory>

#include <climits>

class CleanupInteractorTest : public StoreFixture {
protected:
    // The per-entry lines are written at debug level: these tests read them.
    void SetUp() override {
        StoreFixture::SetUp();
        QLoggingCategory::setFilterRules(QStringLiteral("zeraz.store.cleanup.debug=true"));
    }
    void TearDown() override {
        // Filter rules are process-wide, so clearing them here keeps this suite's debug lines out
        // of later tests.
        QLoggingCategory::setFilterRules(QString());
        StoreFixture::TearDown();
    }
    // Runs one pass with a fresh interactor; because the log is cleared first, logLines().first()
    // is this pass's opening summary.
    void cleanup(int days, int keep) {
        m_settings.setValue(days, UserPreferences::historyDuration);
        m_settings.setValue(keep, UserPreferences::historyLength);
        m_env.clearLog();
        CleanupInteractor(repo(), m_settings).cleanup();
    }
    int count(CClipboardItemKind kind) { return static_cast<int>(repo().fetchClipboards(kind).size()); }

    UserSettings m_settings;
};

TEST_F(CleanupInteractorTest, KeepsTheNewestOfEachKindAndDeletesOlderOnes) {
    // 10 recent entries, all 40 days old, newest first at positions 0..9.
    for (int i = 0; i < 10; ++i) {
        addEntry(QStringLiteral("t%1").arg(i), CClipboardItemKind::recent,
                 m_now.addDays(-40).addSecs(-i * 60));
    }
    for (int i = 0; i < 4; ++i) {
        addEntry(QStringLiteral("u%1").arg(i), CClipboardItemKind::url, m_now.addDays(-40).addSecs(-i * 60));
    }
    for (const CClipboardItemKind kind :
         {CClipboardItemKind::snippet, CClipboardItemKind::mobile, CClipboardItemKind::protected_}) {
        // These kinds are far older than the limit yet each still holds one entry afterwards, so
        // the pass only prunes the recent and link kinds.
        addEntry(QStringLiteral("kept"), kind, m_now.addDays(-400));
    }
    // Every entry is 40 days old against a 30-day limit, so only keep=3 decides what goes:
    // positions 3 and up.
    cleanup(30, 3);

    const QString limit = QStringLiteral("2024-01-01 17:05:00 +0000");
    EXPECT_EQ(m_env.logLines().first(), QStringLiteral("Try deleting clipboards older than ") + limit +
                                            QStringLiteral(" but keep at least 3 items in total"));
    EXPECT_TRUE(m_env.logged(QStringLiteral(">> Try delete 0 > 3 || 2023-12-22 17:05:00 +0000 < ") + limit));
    // The check line for the newest entry appears exactly once in the whole pass.
    EXPECT_EQ(
        m_env.countLogged(QStringLiteral(">> Try delete 0 > 3 || 2023-12-22 17:05:00 +0000 < ") + limit), 1);
    for (int i = 0; i < 10; ++i) {
        // With keep 3, nr 0 to 2 stay and nr 3 to 9 are logged as deleted; the count after "from"
        // is the number of entries of that kind.
        EXPECT_EQ(m_env.logged(QStringLiteral("Deleting text clipboard nr %1 from 10").arg(i)), i >= 3) << i;
    }
    EXPECT_TRUE(m_env.logged(QStringLiteral("Deleting link clipboard nr 3 from 4")));
    EXPECT_FALSE(m_env.logged(QStringLiteral("Deleting link clipboard nr 2 from 4")));
    EXPECT_TRUE(m_env.loggedStartingWith(QStringLiteral("Cache Context save ")));

    // Reopening reads the file back, so the counts below show saved deletions rather than
    // in-memory ones.
    openRepository();
    EXPECT_EQ(count(CClipboardItemKind::recent), 3);
    EXPECT_EQ(repo().fetchClipboards(CClipboardItemKind::recent).first()->stringValue(),
              QStringLiteral("t0"));
    EXPECT_EQ(count(CClipboardItemKind::url), 3);
    EXPECT_EQ(count(CClipboardItemKind::snippet), 1);
    EXPECT_EQ(count(CClipboardItemKind::mobile), 1);
    EXPECT_EQ(count(CClipboardItemKind::protected_), 1);
}

TEST_F(CleanupInteractorTest, StrictlyOlderThanTheLimitAndNothingBelowKeep) {
    // Exactly five days old equals the limit, which is not strictly older, so it stays; one
    // millisecond older and it goes.
    addEntry(QStringLiteral("at limit"), CClipboardItemKind::recent, m_now.addDays(-5));
    addEntry(QStringLiteral("just older"), CClipboardItemKind::recent, m_now.addDays(-5).addMSecs(-1));
    addEntry(QStringLiteral("marked"), CClipboardItemKind::recent, m_now.addDays(-50), true);
    cleanup(5, 0);
    EXPECT_TRUE(repo().findClipboard(QStringLiteral("at limit")));
    EXPECT_FALSE(repo().findClipboard(QStringLiteral("just older")));
    // The marked entry is not listed, which is why the message says "from 2" rather than "from 3".
    EXPECT_TRUE(m_env.logged(QStringLiteral("Deleting text clipboard nr 1 from 2")));

    // keep larger than the number of entries: nothing goes, however old.
    addEntry(QStringLiteral("ancient"), CClipboardItemKind::recent, m_now.addYears(-20));
    cleanup(0, 50);
    EXPECT_EQ(count(CClipboardItemKind::recent), 2);
    // Two listed entries give two check lines, and neither can go because keep is never reached.
    EXPECT_EQ(m_env.logLines().filter(QStringLiteral(">> Try delete ")).size(), 2);

    // keep 0 and days 0: everything dated before the pass goes.
    cleanup(0, 0);
    // With 0 days the limit is the moment of the pass, so both the five-day-old entry and the
    // twenty-year-old one go.
    EXPECT_EQ(count(CClipboardItemKind::recent), 0);
}

TEST_F(CleanupInteractorTest, DeletesTheLargeDataOfDeletedEntries) {
    // The clock is moved back for the copy and then restored, so the copy is ten days old when
    // cleanup(1, 0) runs.
    m_now = m_now.addDays(-10);
    copy(QString(7000, QLatin1Char('L')));
    m_now = m_now.addDays(10);
    ASSERT_EQ(rowCount(CClipboardLargeData::entityName()), 1);
    cleanup(1, 0);
    // Deleting the entry also removes its large-data row.
    EXPECT_EQ(rowCount(CClipboardLargeData::entityName()), 0);
}

TEST_F(CleanupInteractorTest, ExtremeDurationsAreClamped) {
    addEntry(QStringLiteral("old"), CClipboardItemKind::recent, m_now.addYears(-100));
    // INT_MAX days are clamped, so the logged limit starts with the year shown below, and an entry
    // a hundred years old is newer than that and stays.
    cleanup(INT_MAX, 0);
    EXPECT_TRUE(
        m_env.logLines().first().startsWith(QStringLiteral("Try deleting clipboards older than 1750-")));
    EXPECT_EQ(count(CClipboardItemKind::recent), 1);

    addEntry(QStringLiteral("new"), CClipboardItemKind::recent, m_now.addSecs(60));
    cleanup(-5, 0); // treated as 0 days: entries after now stay
    EXPECT_TRUE(m_env.logLines().first().contains(QStringLiteral("2024-01-31 17:05:00 +0000")));
    // The limit equals the fixture's now, so "old" goes and only "new", a minute ahead, remains.
    EXPECT_EQ(count(CClipboardItemKind::recent), 1);
}

TEST_F(CleanupInteractorTest, PerEntryLinesOnlyAtDebugLevelWithTheSameDeletions) {
    for (int i = 0; i < 10; ++i) {
        addEntry(QStringLiteral("t%1").arg(i), CClipboardItemKind::recent,
                 m_now.addDays(-40).addSecs(-i * 60));
        addEntry(QStringLiteral("u%1").arg(i), CClipboardItemKind::url,
                 m_now.addDays(-40).addSecs(-i * 60 - 1));
    }
    addEntry(QStringLiteral("fresh"), CClipboardItemKind::recent, m_now.addDays(-1));
    // Marked and 90 days old, yet it is neither counted nor deleted: after reopening it is the
    // ninth row.
    addEntry(QStringLiteral("marked"), CClipboardItemKind::recent, m_now.addDays(-90), true);
    // The list of the popup follows the deletions.
    FetchedResultsController list(
        FetchRequest{CClipboardItem::entityName(),
                     Predicate::compare(QStringLiteral("markedForDeletion"), Predicate::Op::Equal, false),
                     {{QStringLiteral("date"), false}},
                     {}},
        repo().viewContext());
    ASSERT_TRUE(list.performFetch());
    // 10 texts, 10 links and "fresh"; the predicate filters out the marked entry.
    ASSERT_EQ(list.numberOfObjects(), 21);

    QLoggingCategory::setFilterRules(QString());
    // With keep 4, "fresh" plus t0 to t2 stay among the texts and u0 to u3 among the links, so the
    // view list falls from 21 to 8.
    cleanup(30, 4);
    EXPECT_EQ(m_env.logLines().filter(QStringLiteral(">> Try delete ")).size(), 0);
    EXPECT_EQ(m_env.logLines().filter(QStringLiteral("Deleting ")).size(), 0);
    EXPECT_TRUE(m_env.loggedStartingWith(QStringLiteral("Try deleting clipboards older than ")));
    EXPECT_TRUE(m_env.loggedStartingWith(QStringLiteral("Cache Context save ")));
    // "fresh" and the three newest old ones of each kind stay; "marked" is not counted or touched.
    EXPECT_EQ(count(CClipboardItemKind::recent), 4);
    EXPECT_EQ(count(CClipboardItemKind::url), 4);
    EXPECT_TRUE(repo().findClipboard(QStringLiteral("t2")));
    EXPECT_FALSE(repo().findClipboard(QStringLiteral("t3")));
    EXPECT_EQ(list.numberOfObjects(), 8);
    openRepository();
    // 8 live rows plus the marked one.
    EXPECT_EQ(rowCount(CClipboardItem::entityName()), 9);
}
