// How long a copy made by another Wayland application takes to become a stored history
// entry: from the moment the other application's selection request leaves it to the moment
// intake has committed the new row to SQLite. The other application is a data-control source
// on a second connection of this process (no process start in the measured time); zeraz's
// side is what the program runs: the compositor's selection event, the background read of
// the offer, the selection-driven detector and intake into a real store.
//
// Run through scripts/test-env.sh (it starts the headless sway).
#include "capture/ClipboardIntake.h"
#include "capture/LastClipboardText.h"
#include "capture/SelectionCopy.h"
#include "platform/wayland/DataControlDevice.h"
#include "platform/wayland/DataControlSource.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandPasteboard.h"
#include "store/CoreDataRepository.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

QByteArray display() {
    return qgetenv("ZERAZ_TEST_WAYLAND_DISPLAY");
}

void BM_WaylandCopyToStored(benchmark::State& state) {
    QTemporaryDir folder;
    CoreDataRepository repository(QStringLiteral("Clipboards"), folder.path());
    std::unique_ptr<WaylandConnection> zerazConnection = WaylandConnection::open(display());
    std::unique_ptr<WaylandConnection> otherConnection = WaylandConnection::open(display());
    if (zerazConnection == nullptr || otherConnection == nullptr ||
        otherConnection->dataControlManager() == nullptr) {
        state.SkipWithError("no Wayland compositor with data-control (run through scripts/test-env.sh)");
        return;
    }
    WaylandPasteboard pasteboard(std::move(zerazConnection), WaylandPasteboard::Limits{});
    LastClipboardText lastString;
    ClipboardIntake intake(pasteboard, repository, lastString);
    SelectionCopy detector(pasteboard, [&] { return lastString.value(); });

    DataControlDevice otherDevice(*otherConnection);
    QObject transfers;
    std::unique_ptr<DataControlSource> otherSource;

    QElapsedTimer clock;
    qint64 storedAt = -1;
    detector.setOnCopy([&] {
        intake.clipboardDidChange();
        storedAt = clock.nsecsElapsed();
    });
    // Let both connections settle (the first selection of each is the one already there).
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    std::vector<double> latenciesMs;
    int sample = 0;
    for (auto _ : state) {
        const QByteArray text = QByteArrayLiteral("latency sample ") + QByteArray::number(++sample);
        storedAt = -1;
        otherSource = std::make_unique<DataControlSource>(
            *otherConnection, DataControlSource::Contents{{"text/plain;charset=utf-8", text}}, &transfers,
            2000);
        clock.start();
        otherDevice.setSelection(otherSource.get());
        while (storedAt < 0 && clock.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        if (storedAt < 0) {
            state.SkipWithError("a copy was not stored within 5 s");
            return;
        }
        const double ms = static_cast<double>(storedAt) / 1e6;
        latenciesMs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    std::sort(latenciesMs.begin(), latenciesMs.end());
    const auto at = [&](double fraction) {
        return latenciesMs[std::min(latenciesMs.size() - 1,
                                    static_cast<size_t>(fraction * latenciesMs.size()))];
    };
    state.counters["median_ms"] = at(0.5);
    state.counters["p90_ms"] = at(0.9);
    state.counters["max_ms"] = latenciesMs.back();
}
BENCHMARK(BM_WaylandCopyToStored)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
