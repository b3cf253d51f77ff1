// Store figures at 100,000 and 1,000,000 entries, generated for the run:
//   disk bytes per 100-character entry (UTF-16 schema 1 against schema 2, with a breakdown),
//   each query's plan under both schemas, a list opened (first rows ready, then read whole, and
//   its bytes per row), searches of every length to the first rows ready, duplicate lookup and
//   intake, a cleanup that deletes 90,000 old entries, and the store's share of start-up (open
//   plus a cleanup pass with nothing to delete) with the resident memory of a fresh process.
// Usage: store_bench [sizes...]   (default: 100000 1000000)
#include "HistoryGenerator.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/inmemory/InMemoryPasteboard.h"
#include "preferences/VLPreferences.h"
#include "store/CleanupInteractor.h"
#include "store/CoreDataRepository.h"
#include "store/FetchedResultsController.h"
#include "store/PersistentStore.h"
#include "store/SqliteTextFunctions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <ctime>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
const char* const version1Schema[] = {
    "PRAGMA encoding = 'UTF-16le'",
    "CREATE TABLE CClipboardItem (Z_PK INTEGER PRIMARY KEY, id TEXT, data BLOB, date INTEGER, notes TEXT, "
    "rtfValue TEXT, stringValue TEXT, Z_STRINGKEY INTEGER, kind INTEGER, hasLargeData INTEGER, "
    "markedForDeletion INTEGER NOT NULL DEFAULT 0, isUploaded INTEGER NOT NULL DEFAULT 0, recordID BLOB, "
    "recordName TEXT)",
    "CREATE TABLE CClipboardLargeData (Z_PK INTEGER PRIMARY KEY, id TEXT, data BLOB, rtfValue TEXT, "
    "stringValue TEXT)",
    "CREATE INDEX CClipboardItem_kind_marked_date ON CClipboardItem (kind, markedForDeletion, date)",
    "CREATE INDEX CClipboardItem_marked_date ON CClipboardItem (markedForDeletion, date, Z_PK, kind)",
    "CREATE INDEX CClipboardItem_date ON CClipboardItem (date)",
    "CREATE INDEX CClipboardItem_stringkey ON CClipboardItem (Z_STRINGKEY, date)",
    "CREATE INDEX CClipboardItem_recordName ON CClipboardItem (recordName)",
    "CREATE INDEX CClipboardItem_uploaded_kind ON CClipboardItem (isUploaded, kind)",
    "CREATE INDEX CClipboardLargeData_id ON CClipboardLargeData (id)",
    "ANALYZE sqlite_schema",
    "INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES "
    "('CClipboardItem', 'CClipboardItem_kind_marked_date', '100000 20000 20000 1'), "
    "('CClipboardItem', 'CClipboardItem_marked_date', '100000 100000 1 1 1'), "
    "('CClipboardItem', 'CClipboardItem_date', '100000 1'), "
    "('CClipboardItem', 'CClipboardItem_stringkey', '100000 1 1'), "
    "('CClipboardItem', 'CClipboardItem_recordName', '100000 1'), "
    "('CClipboardItem', 'CClipboardItem_uploaded_kind', '100000 50000 20000'), "
    "('CClipboardLargeData', 'CClipboardLargeData_id', '1000 1')",
    "ANALYZE sqlite_schema",
    "PRAGMA user_version = 1",
};

// Only the text is used: `printPlan` prepares it under EXPLAIN QUERY PLAN, so the `?` placeholders
// are never bound.
struct PlannedQuery {
    const char* what;
    const char* before; // as schema 1's code issued it
    const char* after;  // as it is issued now
};
// These statements are never run, only planned. If a table or function they name is missing on the
// connection, the prepare fails and `printPlan` prints the error in place of a plan.
const PlannedQuery plannedQueries[] = {
    {"recent list (keys)",
     "SELECT Z_PK, date FROM CClipboardItem WHERE (markedForDeletion = ? AND (kind = ? OR kind = ?)) ORDER "
     "BY date "
     "DESC, Z_PK DESC",
     "SELECT Z_PK, date FROM CClipboardItem WHERE (markedForDeletion = 0 AND (kind = 0 OR kind = 1)) AND "
     "(date, "
     "Z_PK) < (?, ?) ORDER BY date DESC, Z_PK DESC LIMIT ?"},
    {"snippet list (keys)",
     "SELECT Z_PK, date FROM CClipboardItem WHERE (markedForDeletion = ? AND kind = ?) ORDER BY date DESC, "
     "Z_PK DESC",
     "SELECT Z_PK, date FROM CClipboardItem WHERE (markedForDeletion = 0 AND kind = 2) AND (date, Z_PK) < "
     "(?, ?) "
     "ORDER BY date DESC, Z_PK DESC LIMIT ?"},
    {"cleanup, one kind",
     "SELECT Z_PK, date FROM CClipboardItem WHERE (kind = ? AND markedForDeletion = ?) ORDER BY date DESC, "
     "Z_PK DESC",
     "SELECT Z_PK, date FROM CClipboardItem WHERE (kind = 0 AND markedForDeletion = 0 AND date < ?) AND "
     "(date, "
     "Z_PK) < (?, ?) ORDER BY date DESC, Z_PK DESC LIMIT ?"},
    {"duplicate lookup",
     "SELECT * FROM CClipboardItem WHERE ((Z_STRINGKEY = ? AND zeraz_nfc(stringValue) = ?) AND "
     "markedForDeletion = "
     "?) ORDER BY date DESC, Z_PK DESC LIMIT ?",
     "SELECT * FROM CClipboardItem WHERE ((zeraz_textkey(stringValue) = ? AND zeraz_nfc(stringValue) = ?) "
     "AND "
     "markedForDeletion = 0) ORDER BY date DESC, Z_PK DESC LIMIT ?"},
    {"search, 1-2 characters (newest 30)",
     "SELECT Z_PK, date FROM CClipboardItem WHERE (zeraz_contains_cd(stringValue, ?) AND markedForDeletion = "
     "?) "
     "ORDER BY date DESC, Z_PK DESC LIMIT ?",
     "SELECT Z_PK, date, (zeraz_contains_cd(stringValue, ?)) FROM CClipboardItem WHERE (markedForDeletion = "
     "0) AND "
     "(date, Z_PK) < (?, ?) ORDER BY date DESC, Z_PK DESC LIMIT ?"},
    {"search, 3 characters and more",
     "SELECT Z_PK, date FROM CClipboardItem WHERE (zeraz_contains_cd(stringValue, ?) AND markedForDeletion = "
     "?) "
     "ORDER BY date DESC, Z_PK DESC",
     "SELECT Z_PK, date AS zkey FROM CClipboardItem WHERE Z_PK IN (SELECT rowid FROM CClipboardItemSearch "
     "WHERE "
     "CClipboardItemSearch MATCH ?) AND (zeraz_contains_cd(stringValue, ?) AND markedForDeletion = 0) UNION "
     "ALL "
     "SELECT Z_PK, date AS zkey FROM CClipboardItem WHERE kind = 4 AND (zeraz_contains_cd(stringValue, ?) "
     "AND "
     "markedForDeletion = 0)"},
    {"sync: upload candidates",
     "SELECT * FROM CClipboardItem WHERE (isUploaded = ? AND (kind = ? OR kind = ? OR kind = ? OR kind = ?)) "
     "ORDER "
     "BY Z_PK ASC",
     "SELECT * FROM CClipboardItem WHERE (isUploaded = 0 AND (kind = 1 OR kind = 2 OR kind = 3 OR kind = 4)) "
     "ORDER "
     "BY Z_PK ASC"},
    {"sync: pending deletions", "SELECT * FROM CClipboardItem WHERE markedForDeletion = ? ORDER BY Z_PK ASC",
     "SELECT * FROM CClipboardItem WHERE markedForDeletion = 1 ORDER BY Z_PK ASC"},
    {"sync: record lookup", "SELECT * FROM CClipboardItem WHERE recordName = ? ORDER BY Z_PK ASC",
     "SELECT * FROM CClipboardItem WHERE recordName = ? ORDER BY Z_PK ASC"},
};

// Takes a copy so the caller's order survives. For an even count it returns the upper middle
// value, so {1, 2, 3, 4} gives 3. An empty vector gives 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// CPU time of the whole process, summed over all threads, in milliseconds.
double cpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Wall time; `cpu` (when given) receives the processor time, which a busy shared machine
// disturbs less.
double timeMs(const std::function<void()>& work, double* cpu = nullptr) {
    // The CPU reading is taken before the timer starts and after the work ends, so both figures
    // cover the same call.
    QElapsedTimer timer;
    const double cpuStart = cpuMs();
    timer.start();
    work();
    if (cpu) {
        *cpu = cpuMs() - cpuStart;
    }
    return timer.nsecsElapsed() / 1e6;
}

// Parses a line such as "VmRSS:   12345 kB": it drops the label, trims, and keeps the first word,
// giving 12345. It returns −1 where the file cannot be read or has no such line.
long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

// Empty where `/proc/loadavg` cannot be read; it is only printed in the header.
QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed()) : QString();
}

// Failures are printed, not returned, so a failing statement does not stop the bench. Only the
// first 60 characters of the SQL are shown.
void exec(QSqlDatabase db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        std::printf("  (failed: %s: %s)\n", qPrintable(sql.left(60)), qPrintable(query.lastError().text()));
    }
}

// Through the SQLite handle: EXPLAIN QUERY PLAN needs no values for the statement's parameters.
void printPlan(QSqlDatabase db, const char* sql) {
    // Reads the driver's handle as a `sqlite3*`, which holds only for the QSQLITE driver used
    // here. The text is passed with length −1, so SQLite reads up to the terminating nul. Column 3
    // of each plan row is its detail text. The statement is finalized only after a successful
    // prepare, since on failure it stays null.
    const QVariant handle = db.driver()->handle();
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = QByteArray("EXPLAIN QUERY PLAN ") + sql;
    if (sqlite3_prepare_v2(connection, text.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        std::printf("      (%s)\n", sqlite3_errmsg(connection));
        return;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::printf("      %s\n", reinterpret_cast<const char*>(sqlite3_column_text(statement, 3)));
    }
    sqlite3_finalize(statement);
}

// Bytes of the file (write-ahead log folded in) and of each table and index in it.
void printDisk(QSqlDatabase db, const QString& path, int entries, const char* label) {
    // A TRUNCATE checkpoint copies the write-ahead log into the main file and empties the log, so
    // the file size includes every row. The `dbstat` breakdown needs that virtual table; if the
    // query fails, only the total is printed. Tables and indexes under half a byte per entry are
    // left out.
    exec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const qint64 size = QFileInfo(path).size();
    std::printf("  %s: %.1f bytes per entry (%.1f MB)\n", label, double(size) / entries, size / 1e6);
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SELECT name, sum(pgsize) FROM dbstat GROUP BY name ORDER BY 2 DESC"))) {
        while (query.next()) {
            const double perEntry = query.value(1).toDouble() / entries;
            if (perEntry >= 0.5) {
                std::printf("      %-34s %6.1f\n", qPrintable(query.value(0).toString()), perEntry);
            }
        }
    }
}

// A named connection, so `disk()` can remove it afterwards. The result of `open()` is not checked.
// The text functions are registered so statements using the `zeraz_` functions can be prepared
// against schema 1.
QSqlDatabase openPlain(const QString& name, const QString& path) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    db.open();
    SqliteTextFunctions::registerOn(db);
    return db;
}

// A single sort on date. With no limit, the request covers every matching row.
FetchRequest listRequest(Predicate predicate, std::optional<int> limit = {}) {
    return FetchRequest{
        CClipboardItem::entityName(), std::move(predicate), {{QStringLiteral("date"), false}}, limit};
}

Predicate notMarked() {
    return Predicate::compare(QStringLiteral("markedForDeletion"), Predicate::Op::Equal, false);
}

// What the list needs for its first screen: the rows' places and the first 20 objects.
void firstScreen(FetchedResultsController& controller) {
    // Touches at most 20 rows, and fewer when the result is shorter.
    controller.performFetch();
    for (int row = 0; row < 20 && row < controller.numberOfObjects(); ++row) {
        controller.objectAt(row);
    }
}

// The store's share of start-up in a fresh process: open, one cleanup pass with nothing to
// delete; prints "<ms> <kB>".
int openOnly(const QString& folder) {
    // Runs in a child process started by `startup()`. It prints three numbers: the time, the
    // resident size after the store is open, and the resident size before. The size is read before
    // the repository exists, so the difference is the store's share. `viewContext()` is called so
    // that opening the store falls inside the timed span.
    UserSettings settings;
    settings.setValue(100000, UserPreferences::historyDuration);
    settings.setValue(200, UserPreferences::historyLength);
    const long before = residentKb();
    QElapsedTimer timer;
    timer.start();
    CoreDataRepository repository(QStringLiteral("Clipboards"), folder);
    repository.viewContext();
    CleanupInteractor(repository, settings).cleanup();
    const double ms = timer.nsecsElapsed() / 1e6;
    std::printf("%.2f %ld %ld\n", ms, residentKb(), before);
    return 0;
}

// Starts five child copies of this executable in `--open-only` mode, each allowed up to 120 s. A
// run whose output is not exactly three fields is skipped. The time is the median of the runs that
// were kept, while the resident figures come from the last one. If no run succeeds, every figure
// prints as 0.
void startup(const QString& folder, const char* label) {
    std::vector<double> times;
    long rss = 0;
    long base = 0;
    for (int run = 0; run < 5; ++run) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-only"), folder});
        child.waitForFinished(120000);
        const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
        if (parts.size() == 3) {
            times.push_back(parts[0].toDouble());
            rss = parts[1].toLong();
            base = parts[2].toLong();
        }
    }
    std::printf(
        "  start-up, %s: open + cleanup check median %.1f ms; resident %ld kB (%ld kB before the store)\n",
        label, median(times), rss, base);
}

// Both schemas are filled from seed 11 with the same `now` and 100-character texts. Schema 1 gets
// its own file in the same temporary folder. The inner block closes the connection and lets it go
// out of scope before `removeDatabase`, so no handle to it is still alive when it is removed.
// Plans for schema 2 are printed only when schema 1 was also built, so the two can be compared.
void disk(int entries, bool withVersion1) {
    QTemporaryDir dir;
    HistoryGenerator generator(11);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::printf("disk, %d entries of 100 characters:\n", entries);
    if (withVersion1) {
        const QString path = dir.filePath(QStringLiteral("v1.sqlite"));
        {
            QSqlDatabase db = openPlain(QStringLiteral("v1"), path);
            exec(db, QStringLiteral("PRAGMA journal_mode = WAL"));
            for (const char* statement : version1Schema) {
                exec(db, QString::fromLatin1(statement));
            }
            generator.fill(db, entries, now, 100, true);
            printDisk(db, path, entries, "schema 1 (UTF-16, six full indexes)");
            std::printf("  query plans, schema 1 (before):\n");
            for (const PlannedQuery& q : plannedQueries) {
                std::printf("    %s:\n", q.what);
                printPlan(db, q.before);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("v1"));
    }
    {
        CoreDataRepository repository(QStringLiteral("Clipboards"), dir.path());
        QSqlDatabase db = repository.persistentContainer()->database();
        HistoryGenerator same(11);
        same.fill(db, entries, now, 100);
        printDisk(db, repository.storeFilePath(), entries, "schema 2 (UTF-8, partial indexes, search index)");
        if (withVersion1) {
            std::printf("  query plans, schema 2 (after):\n");
            for (const PlannedQuery& q : plannedQueries) {
                std::printf("    %s:\n", q.what);
                printPlan(db, q.after);
            }
        }
    }
}

void figures(int entries) {
    std::printf("\n== %d entries (load average %s)\n", entries, qPrintable(loadAverage()));
    // Schema 1 and the plan comparison are built only for 100,000 entries or fewer.
    disk(entries, entries <= 100000);

    QTemporaryDir dir;
    const QDateTime start = QDateTime::currentDateTimeUtc();
    // Freezes the store's clock at `start`, the same instant the newest generated entry carries.
    Clock::setNowForTesting([start] { return start; });
    auto repository = std::make_unique<CoreDataRepository>(QStringLiteral("Clipboards"), dir.path());
    HistoryGenerator generator(7);
    const double fillMs = timeMs([&] {
        generator.fill(repository->persistentContainer()->database(), entries, start.toMSecsSinceEpoch());
    });
    // Folds the log into the file before the timed reads.
    exec(repository->persistentContainer()->database(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    std::printf("generated %d mixed entries in %.1f s\n", entries, fillMs / 1000);
    ManagedObjectContext* view = repository->viewContext();

    // A list opened: the recent category, as the popup opens it.
    const Predicate recent = Predicate::andAll(
        {notMarked(),
         Predicate::orAny({Predicate::compare(QStringLiteral("kind"), Predicate::Op::Equal, 0),
                           Predicate::compare(QStringLiteral("kind"), Predicate::Op::Equal, 1)})});
    std::vector<double> opens;
    std::vector<double> openCpu;
    // Each run uses a new controller, so no run reuses an earlier fetch.
    for (int run = 0; run < 7; ++run) {
        FetchedResultsController controller(listRequest(recent), view);
        double cpu = 0;
        opens.push_back(timeMs([&] { firstScreen(controller); }, &cpu));
        openCpu.push_back(cpu);
    }
    // A separate controller first loads its first screen, so the time measured next covers only
    // the rest of the rows.
    FetchedResultsController list(listRequest(recent), view);
    firstScreen(list);
    const double rest = timeMs([&] { list.finishLoading(); });
    std::printf(
        "recent list: first screen ready median %.1f ms (cpu %.1f ms); read whole in %.1f ms more; %d rows, "
        "%.1f bytes per row\n",
        median(opens), median(openCpu), rest, list.numberOfObjects(),
        double(list.memoryUsed()) / std::max(1, list.numberOfObjects()));
    FetchedResultsController snippets(
        listRequest(Predicate::andAll(
            {notMarked(), Predicate::compare(QStringLiteral("kind"), Predicate::Op::Equal, 2)})),
        view);
    std::printf("snippet list: first screen ready %.1f ms\n", timeMs([&] { firstScreen(snippets); }));

    // Searches as a user types them, and a few whole words and misses.
    const QStringList needles{
        QStringLiteral("p"),      QStringLiteral("pa"),    QStringLiteral("pas"),
        QStringLiteral("pass"),   QStringLiteral("passw"), QStringLiteral("password"),
        QStringLiteral("e"),      QStringLiteral("th"),    QStringLiteral("the"),
        QStringLiteral("github"), QStringLiteral("CAFE"),  QStringLiteral("meeting invoice"),
        QStringLiteral("zq"),     QStringLiteral("zqx"),   QStringLiteral("no such text here")};
    for (const QString& needle : needles) {
        // Needles of one or two characters get a limit of 30, matching the "newest 30"
        // short-search plan.
        const bool isShort = needle.size() < 3;
        const FetchRequest request = listRequest(
            Predicate::andAll({Predicate::compare(QStringLiteral("stringValue"),
                                                  Predicate::Op::ContainsCaseDiacriticInsensitive, needle),
                               notMarked()}),
            isShort ? std::optional<int>(30) : std::nullopt);
        std::vector<double> times;
        std::vector<double> cpus;
        for (int run = 0; run < 5; ++run) {
            FetchedResultsController controller(request, view);
            double cpu = 0;
            times.push_back(timeMs([&] { firstScreen(controller); }, &cpu));
            cpus.push_back(cpu);
        }
        FetchedResultsController controller(request, view);
        firstScreen(controller);
        // The row count and loading flag are read before `finishLoading()`, so they show what the
        // first screen had.
        const int first = controller.numberOfObjects();
        const bool loading = controller.isLoading();
        const double restMs = timeMs([&] { controller.finishLoading(); });
        std::printf(
            "search \"%s\": first screen ready median %.1f ms (cpu %.1f ms; %d rows%s); all %d results after "
            "%.1f ms more\n",
            qPrintable(needle), median(times), median(cpus), first,
            loading ? ", more read in the background" : "", controller.numberOfObjects(), restMs);
    }

    // Intake: the duplicate lookup of every copy, and a new short copy.
    InMemoryPasteboard pasteboard;
    std::vector<double> hits;
    std::vector<double> misses;
    std::vector<double> saves;
    HistoryGenerator texts(7);
    for (int i = 0; i < 50; ++i) {
        const QString text = texts.text(100);
        hits.push_back(timeMs([&] { repository->findClipboard(text); }));
        // Each miss uses a different text, so lookups are not repeated.
        misses.push_back(timeMs([&] { repository->findClipboard(QStringLiteral("not there %1").arg(i)); }));
        // A new text each time, so each save stores a new entry rather than matching an earlier
        // copy.
        pasteboard.setContents(QStringLiteral("a new short copy %1").arg(i), std::nullopt);
        saves.push_back(timeMs([&] { repository->saveClipboard(pasteboard, CClipboardItemKind::recent); }));
    }
    std::printf("duplicate lookup median %.3f ms (miss %.3f ms); new short copy saved median %.2f ms\n",
                median(hits), median(misses), median(saves));

    // Start-up share, in fresh processes: this store, and an empty one.
    repository.reset();
    // The store was released just above, so the child processes open the folder after this process
    // has closed it. The empty store runs first, as a baseline.
    QTemporaryDir empty;
    startup(empty.path(), "empty store");
    startup(dir.path(), "this store");

    // Cleanup deleting 90,000 old entries: "now" is set so that the age limit falls after the
    // oldest entries; the recent and link entries among them go (per-entry lines off).
    repository = std::make_unique<CoreDataRepository>(QStringLiteral("Clipboards"), dir.path());
    // Opens the reopened store before the clock is moved.
    repository->viewContext();
    // Row i is dated `start` − (entries − 1 − i) minutes, so exactly the oldest `oldRows` rows are
    // dated before `limit`. With 1,000,000 entries, `limit` = `start` − 900,000 minutes + 1 ms.
    // Row 99,999 falls 1 ms before that and row 100,000 one minute after. With 100,000 entries,
    // `limit` is `start` + 1 ms, and every row is older.
    const int oldRows = std::min(entries, 100000);
    const qint64 limit = start.toMSecsSinceEpoch() - qint64(entries - oldRows) * 60000 + 1;
    // Puts "now" one day after `limit`, with a history duration of 1.
    Clock::setNowForTesting([limit] { return QDateTime::fromMSecsSinceEpoch(limit, Qt::UTC).addDays(1); });
    UserSettings settings;
    // Kinds 0 and 1 make up 90 % of generated rows, which is where about 90,000 deletions out of
    // 100,000 old rows come from.
    settings.setValue(1, UserPreferences::historyDuration);
    settings.setValue(0, UserPreferences::historyLength);
    // Counts every row, with no predicate, before and after; the difference is the number deleted.
    const int before = repository->cacheContext()->countForFetchRequest(
        FetchRequest{CClipboardItem::entityName(), Predicate(), {}, {}});
    double cleanupCpu = 0;
    const double cleanupMs = timeMs([&] { CleanupInteractor(*repository, settings).cleanup(); }, &cleanupCpu);
    const int after = repository->cacheContext()->countForFetchRequest(
        FetchRequest{CClipboardItem::entityName(), Predicate(), {}, {}});
    std::printf("cleanup deleted %d old entries in %.1f ms (cpu %.1f ms)\n", before - after, cleanupMs,
                cleanupCpu);
    // Puts the clock back to real time before the next size.
    Clock::setNowForTesting({});
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir settingsDir;
    // Points settings at a throw-away file and silences the log before any store code runs, in
    // child processes too.
    UserDefaults::resetStandardForTesting(settingsDir.path() + QStringLiteral("/bench.conf"));
    Log::setSinkForTesting([](const QString&) {});
    const QStringList arguments = app.arguments();
    // A child started by `startup()` takes this branch and does only the open check.
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--open-only")) {
        return openOnly(arguments.at(2));
    }
    QList<int> sizes;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // A size given by an argument that is not a number becomes 0.
        sizes.append(arguments.at(i).toInt());
    }
    if (sizes.isEmpty()) {
        sizes = {100000, 1000000};
    }
    for (const int size : sizes) {
        figures(size);
    }
    return 0;
}
