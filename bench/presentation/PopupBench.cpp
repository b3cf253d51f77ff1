// Times the history popup over a store of 100,000 entries (or the count given as the first
// argument): from the request to show it to its
// first rows painted (uncached: a new controller that builds its list; cached: the kept
// controller shown again), a search keystroke to its results painted, and resident memory.
#include "capture/LastClipboardText.h"
#include "paste/Key.h"
#include "platform/UserDefaults.h"
#include "platform/inmemory/InMemoryAccessibilityTrust.h"
#include "platform/inmemory/InMemoryPasteboard.h"
#include "platform/inmemory/InMemorySecretStore.h"
#include "presentation/BorderlessWindow.h"
#include "presentation/ClipboardCell.h"
#include "presentation/ClipboardsTableView.h"
#include "presentation/ClipboardsViewController.h"
#include "presentation/ClipboardsWindowController.h"
#include "presentation/logic/ClipboardCloud.h"
#include "presentation/logic/PasteScriptRunner.h"
#include "presentation/logic/PopupServices.h"
#include "protection/KeychainWrapper.h"
#include "protection/ProtectionLock.h"
#include "store/CClipboardItem.h"
#include "store/CoreDataRepository.h"
#include "store/ManagedObjectContext.h"
#include "store/PersistentStore.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The popup measured here makes no cloud calls and runs no script.
class NoCloud final : public ClipboardCloud {
public:
    // Completes at once on the caller's stack: a save reports success by calling back, a remove
    // reports false.
    void save(const CClipboardItemPtr&, std::function<void()> completion) override { completion(); }
    void remove(const CClipboardItemPtr&, std::function<void(bool)> completion) override {
        completion(false);
    }
};

class NoPasteScript final : public PasteScriptRunner {
public:
    // Reports no script installed, and running one does nothing.
    bool isPasteScriptInstalled() override { return false; }
    void runPasteScript() override {}
};

// Notes when a widget has painted.
class PaintProbe final : public QObject {
public:
    // Set on the first paint and never reset, so each measurement uses a fresh probe.
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted = true;
        }
        // Returning false lets the paint event still reach the widget.
        return false;
    }
};

// Checks the condition before any event processing, so a condition already true returns true at
// once; otherwise it spins with up to 5 ms of events per pass and returns false after timeoutMs
// (10 s by default).
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Waits until the first row exists, is on an exposed window and has painted.
bool firstRowPainted(ClipboardsViewController* view, PaintProbe& probe) {
    // The probe is attached once, to the first row's cell as soon as it exists.
    bool installed = false;
    return spinUntil([&] {
        ClipboardsTableView* table = view->tableView();
        ClipboardCell* cell = table != nullptr ? table->viewAtRow(0) : nullptr;
        if (cell == nullptr) {
            return false;
        }
        if (!installed) {
            cell->installEventFilter(&probe);
            installed = true;
        }
        QWindow* window = view->window()->windowHandle();
        // Forcing a synchronous repaint once the cell is visible on an exposed window makes the
        // measurement end when the row is actually drawn, instead of waiting for the next
        // scheduled paint.
        if (!probe.painted && cell->isVisible() && window != nullptr && window->isExposed()) {
            cell->repaint(); // painted and flushed before this returns
        }
        return probe.painted;
    });
}

// Takes the upper of the two middle values for even counts: with 20 samples it returns index 10;
// an empty vector gives 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Parses a line such as "VmRSS:   123456 kB": after the 6-character prefix and trimming, the first
// token is 123456. Returns -1 if the file cannot be read or has no such line.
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

// Straight into the store in one transaction; the rows are staged in a temporary table and moved
// in one statement, so that the search index takes them all in memory before writing them out.
void fill(CoreDataRepository& repository, int count) {
    // Entries are dated one second apart, ending one second before now: with count 3, entry 0 is 3
    // s old and entry 2 is 1 s old. Every tenth entry (i % 10 == 0) gets kind 1, and hasLargeData
    // is always 0. Statement results are not checked.
    QSqlDatabase db = repository.persistentContainer()->database();
    const qint64 newest = QDateTime::currentMSecsSinceEpoch();
    QSqlQuery query(db);
    query.exec(QStringLiteral("BEGIN"));
    query.exec(QStringLiteral("CREATE TEMP TABLE staged (date, stringValue, kind)"));
    query.prepare(QStringLiteral("INSERT INTO temp.staged VALUES (?, ?, ?)"));
    for (int i = 0; i < count; ++i) {
        query.bindValue(0, newest - qint64(count - i) * 1000);
        query.bindValue(
            1,
            QStringLiteral("entry %1 with a little text to show in its row, like a copied sentence").arg(i));
        query.bindValue(2, i % 10 == 0 ? 1 : 0);
        query.exec();
    }
    // Releases the prepared insert before the move into the real table.
    query.finish();
    QSqlQuery move(db);
    move.exec(
        QStringLiteral("INSERT INTO CClipboardItem (date, stringValue, kind, hasLargeData) SELECT date, "
                       "stringValue, kind, 0 FROM temp.staged"));
    move.exec(QStringLiteral("DROP TABLE temp.staged"));
    move.exec(QStringLiteral("COMMIT"));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    }
    // The temporary directory holds both the data and config locations; they are set before
    // QApplication exists, so the store and settings start empty and are removed at exit.
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    QApplication app(argc, argv);
    UserDefaults::resetStandardForTesting(dir.filePath(QStringLiteral("config/bench.conf")));

    // Entries in the store: the first argument, 100,000 without one.
    const int entries = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 100000;
    const int runs = 20;
    CoreDataRepository repository(QStringLiteral("Clipboards"));
    InMemoryPasteboard pasteboard;
    InMemoryAccessibilityTrust trust(false);
    LastClipboardText lastString;
    ProtectionLock lock;
    InMemorySecretStore secrets;
    KeychainWrapper keychain(KeychainWrapper::applicationServiceName(), std::nullopt, secrets);
    NoCloud cloud;
    NoPasteScript pasteScript;
    const PopupServices services{repository, pasteboard, trust, lastString, lock,
                                 keychain,   nullptr,    cloud, pasteScript};
    QElapsedTimer fillTimer;
    fillTimer.start();
    fill(repository, entries);
    std::printf("store filled with %d entries in %.1f s\n", entries, fillTimer.elapsed() / 1000.0);
    // Measured after filling and before any popup, as the baseline printed with the popup-open
    // figure.
    const long baseKb = residentKb();

    QScreen* screen = QGuiApplication::primaryScreen();
    std::vector<double> uncached;
    std::vector<double> cached;
    for (int run = 0; run < runs; ++run) {
        PaintProbe probe;
        QElapsedTimer timer;
        timer.start();
        // The uncached timing covers constructing the controller, placing it at the mouse, showing
        // it and painting the first row.
        auto controller = std::make_unique<ClipboardsWindowController>(services);
        controller->screen = screen;
        controller->placeWindowAtMouse();
        controller->showWindow();
        if (!firstRowPainted(controller->contentViewController(), probe)) {
            std::printf("uncached opening %d did not paint\n", run);
            return 1;
        }
        uncached.push_back(timer.nsecsElapsed() / 1e6);

        // Runs once: one cached reopening per uncached opening.
        for (int again = 0; again < 1; ++again) {
            // Events are processed after close so the hide is handled before the cached timing
            // starts.
            controller->close();
            QCoreApplication::processEvents();
            PaintProbe cachedProbe;
            QElapsedTimer cachedTimer;
            cachedTimer.start();
            controller->placeWindowAtMouse();
            controller->showWindow();
            if (!firstRowPainted(controller->contentViewController(), cachedProbe)) {
                std::printf("cached opening %d did not paint\n", run);
                return 1;
            }
            cached.push_back(cachedTimer.nsecsElapsed() / 1e6);
        }
        // Every controller but the last is destroyed; the last one stays open for the search
        // timings and the memory reading.
        if (run < runs - 1) {
            controller.reset();
            QCoreApplication::processEvents();
        } else {
            // Search keystrokes in the open popup: a short text (newest 30) and a long one.
            ClipboardsViewController* view = controller->contentViewController();
            for (const QString& text :
                 {QStringLiteral("e"), QStringLiteral("entry 9"), QStringLiteral("entry 12345")}) {
                std::vector<double> search;
                for (int i = 0; i < 10; ++i) {
                    // Hidden before each of the ten timings, so every searchFor starts from the
                    // same state.
                    view->hideSearch();
                    PaintProbe searchProbe;
                    QElapsedTimer searchTimer;
                    searchTimer.start();
                    view->searchFor(text);
                    if (!firstRowPainted(view, searchProbe)) {
                        std::printf("search did not paint\n");
                        return 1;
                    }
                    search.push_back(searchTimer.nsecsElapsed() / 1e6);
                }
                // The result count is the table's row count after the last of the ten searches for
                // that text.
                std::printf("search \"%s\" (%d results) to first row painted: median %.1f ms\n",
                            qPrintable(text), view->tableView()->numberOfRows(), median(search));
            }
            std::printf("resident memory with the popup open: %ld kB (%ld kB before the first popup)\n",
                        residentKb(), baseKb);
            controller.reset();
        }
    }
    std::printf(
        "popup open to first row painted, %d entries, median of %d: uncached %.1f ms, cached %.1f ms\n",
        entries, runs, median(uncached), median(cached));
    // Both vectors hold one value per run here, since any failed paint has already returned.
    std::printf("(uncached max %.1f ms, cached max %.1f ms)\n",
                *std::max_element(uncached.begin(), uncached.end()),
                *std::max_element(cached.begin(), cached.end()));
    if (argc <= 1) {
        // The same figures at a million entries, in a fresh process.
        return QProcess::execute(QCoreApplication::applicationFilePath(), {QStringLiteral("1000000")});
    }
    return 0;
}
