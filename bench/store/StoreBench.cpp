// Store figures with 100,000 entries: duplicate lookup and intake of a short text, a
// category fetch, a cleanup pass, a 10 MB copy, and opening the list of 100,000 rows.
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/inmemory/InMemoryPasteboard.h"
#include "preferences/VLPreferences.h"
#include "store/CleanupInteractor.h"
#include "store/CoreDataRepository.h"
#include "store/FetchedResultsController.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
constexpr int entryCount = 100000;

struct Store {
    QTemporaryDir dir;
    std::unique_ptr<CoreDataRepository> repository;
    InMemoryPasteboard pasteboard;
    int serial = 0;

    Store() {
        dir.setAutoRemove(qEnvironmentVariableIsEmpty("STORE_BENCH_KEEP"));
        repository = std::make_unique<CoreDataRepository>(QStringLiteral("Clipboards"), dir.path());
        if (!dir.autoRemove()) {
            qInfo("store at %s", qPrintable(dir.path()));
        }
        ManagedObjectContext* context = repository->cacheContext();
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
        for (int i = 0; i < entryCount; ++i) {
            auto item = std::dynamic_pointer_cast<CClipboardItem>(
                context->insertNewObject(CClipboardItem::entityName()));
            item->setStringValue(QStringLiteral("entry number %1 with some ordinary copied words").arg(i));
            item->setKind(i % 10 < 7 ? 0 : (i % 10 < 9 ? 1 : 2));
            item->setDate(start.addSecs(i * 300));
            item->setHasLargeData(false);
        }
        repository->saveContext();
    }
};

Store& store() {
    static Store instance;
    return instance;
}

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

static void BM_FindClipboard(benchmark::State& state) {
    Store& s = store();
    int i = 0;
    for (auto _ : state) {
        const QString text =
            QStringLiteral("entry number %1 with some ordinary copied words").arg((i++ * 7919) % entryCount);
        benchmark::DoNotOptimize(s.repository->findClipboard(text));
    }
}
BENCHMARK(BM_FindClipboard)->Unit(benchmark::kMicrosecond);

static void BM_FindClipboardMissing(benchmark::State& state) {
    Store& s = store();
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.repository->findClipboard(QStringLiteral("not in the store")));
    }
}
BENCHMARK(BM_FindClipboardMissing)->Unit(benchmark::kMicrosecond);

static void BM_SaveClipboardShortText(benchmark::State& state) {
    Store& s = store();
    for (auto _ : state) {
        s.pasteboard.setContents(QStringLiteral("a new short copy %1").arg(s.serial++), std::nullopt);
        benchmark::DoNotOptimize(s.repository->saveClipboard(s.pasteboard, CClipboardItemKind::recent));
    }
}
BENCHMARK(BM_SaveClipboardShortText)->Unit(benchmark::kMicrosecond);

static void BM_FetchClipboardsOneKind(benchmark::State& state) {
    Store& s = store();
    const auto kind = static_cast<CClipboardItemKind>(state.range(0));
    for (auto _ : state) {
        const auto items = s.repository->fetchClipboards(kind);
        state.counters["entries"] = static_cast<double>(items.size());
    }
}
BENCHMARK(BM_FetchClipboardsOneKind)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_CleanupPass(benchmark::State& state) {
    Store& s = store();
    UserSettings settings;
    settings.setValue(100000, UserPreferences::historyDuration); // nothing old enough: the data stays
    settings.setValue(200, UserPreferences::historyLength);
    for (auto _ : state) {
        CleanupInteractor(*s.repository, settings).cleanup();
    }
}
BENCHMARK(BM_CleanupPass)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_Copy10MB(benchmark::State& state) {
    Store& s = store();
    const QString text =
        QStringLiteral("ten megabytes of copied text, line after line.\n").repeated(10 * 1024 * 1024 / 48);
    for (auto _ : state) {
        s.pasteboard.setContents(text, std::nullopt);
        const CClipboardItemPtr item = s.repository->saveClipboard(s.pasteboard, CClipboardItemKind::recent);
        state.PauseTiming();
        item->managedObjectContext()->deleteObject(item);
        s.repository->saveContext();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Copy10MB)->Unit(benchmark::kMillisecond)->Iterations(8);

static void BM_ResultsControllerPerformFetch(benchmark::State& state) {
    Store& s = store();
    for (auto _ : state) {
        FetchedResultsController controller(recentRequest(), s.repository->viewContext());
        controller.performFetch();
        benchmark::DoNotOptimize(controller.objectAt(0));
        state.counters["rows"] = controller.numberOfObjects();
    }
}
BENCHMARK(BM_ResultsControllerPerformFetch)->Unit(benchmark::kMillisecond);

static void BM_ResultsControllerNewCopy(benchmark::State& state) {
    Store& s = store();
    FetchedResultsController controller(recentRequest(), s.repository->viewContext());
    controller.performFetch();
    for (auto _ : state) {
        s.pasteboard.setContents(QStringLiteral("copy seen by the list %1").arg(s.serial++), std::nullopt);
        s.repository->saveClipboard(s.pasteboard, CClipboardItemKind::recent);
    }
    state.counters["rows"] = controller.numberOfObjects();
}
BENCHMARK(BM_ResultsControllerNewCopy)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir settingsDir;
    UserDefaults::resetStandardForTesting(settingsDir.path() + QStringLiteral("/bench.conf"));
    Log::setSinkForTesting([](const QString&) {});
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
