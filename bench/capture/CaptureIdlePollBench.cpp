// What one idle tick of the polling detector costs on the X connection when another
// program owns a 1 MB clipboard text that zeraz has already taken in: how often the
// clipboard is fetched, how many X requests are sent and how many bytes would cross the
// connection. "uncached" is the same poll reading QClipboard directly on every tick.
#include "capture/LastClipboardText.h"
#include "capture/TimerCopy.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Pasteboard.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <memory>

namespace {

const QByteArray& clipboardText() {
    static const QByteArray text(1024 * 1024, 'x');
    return text;
}

// Sequence number of the next request: the difference of two readings is the number of
// requests sent in between (plus the reading itself).
unsigned int requestSequence() {
    xcb_connection_t* c = X11Connection::connection();
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(c);
    std::free(xcb_get_input_focus_reply(c, cookie, nullptr));
    return cookie.sequence;
}

void spin(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

void BM_IdlePoll_Cached(benchmark::State& state) {
    X11Pasteboard pasteboard;
    LastClipboardText lastString;
    lastString.set(QString::fromLatin1(clipboardText()));
    TimerCopy detector(pasteboard, lastString);
    auto* timer = new QTimer; // never started: the benchmark ticks by hand
    detector.setTimer(timer);
    int copies = 0;
    detector.setOnCopy([&] { ++copies; });
    detector.timerReadyWithTimer(); // the first read after a change of owner fetches once
    spin(50);
    const quint64 fetchesBefore = pasteboard.fetchCount();
    const unsigned int sequenceBefore = requestSequence();
    for (auto _ : state) {
        detector.timerReadyWithTimer();
        QCoreApplication::processEvents();
    }
    const unsigned int requests = requestSequence() - sequenceBefore - 1;
    const double ticks = static_cast<double>(state.iterations());
    state.counters["fetches_per_tick"] = static_cast<double>(pasteboard.fetchCount() - fetchesBefore) / ticks;
    state.counters["x_requests_per_tick"] = requests / ticks;
    state.counters["clipboard_bytes_per_tick"] =
        static_cast<double>(pasteboard.fetchCount() - fetchesBefore) * clipboardText().size() / ticks;
    state.counters["copies_reported"] = copies;
}

void BM_IdlePoll_Uncached(benchmark::State& state) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    qint64 bytes = 0;
    const unsigned int sequenceBefore = requestSequence();
    for (auto _ : state) {
        const QString text = clipboard->mimeData(QClipboard::Clipboard)->text();
        bytes += text.toUtf8().size();
        benchmark::DoNotOptimize(text);
    }
    const unsigned int requests = requestSequence() - sequenceBefore - 1;
    const double ticks = static_cast<double>(state.iterations());
    state.counters["x_requests_per_tick"] = requests / ticks;
    state.counters["clipboard_bytes_per_tick"] = static_cast<double>(bytes) / ticks;
}

BENCHMARK(BM_IdlePoll_Cached)->Iterations(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdlePoll_Uncached)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::puts("capture_bench: needs an X display (run it through scripts/test-env.sh or make bench)");
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);

    // Another program owns the clipboard, as when the user copied in another application.
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    if (!xclip.waitForStarted(5000)) {
        std::puts("capture_bench: xclip is missing");
        return 1;
    }
    xclip.write(clipboardText());
    xclip.closeWriteChannel();
    spin(500);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    xclip.kill(); // the process we started
    xclip.waitForFinished(2000);
    return 0;
}
