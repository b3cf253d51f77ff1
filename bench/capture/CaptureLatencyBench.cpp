// The real zeraz program under a display, measured as a user meets it:
//  - copy -> stored: xclip takes the clipboard with a new text; the time from the change of
//    clipboard owner (as the X server reports it) until the entry is in Clipboards.sqlite;
//  - Alt+V -> popup shown while a clipboard owner does not answer (silent, answering the
//    target list only, or stalling an incremental transfer), and with an ordinary owner;
//  - the processor time zeraz uses while nothing happens.
// Run under a display: scripts/test-env.sh build/bench/capture/capture_latency_bench
//   [--copies N] [--hung-rounds N] [--idle-seconds N]
#include "ZerazProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Measures from a steady clock, so changes to the wall clock during a run do not distort the
// figures.
double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes the samples by value, so sorting never reorders the caller's vector; an empty vector
// prints "no samples" before any indexing.
void printFigures(const char* name, std::vector<double> values) {
    if (values.empty()) {
        std::printf("%-44s no samples\n", name);
        return;
    }
    std::sort(values.begin(), values.end());
    // The percentile index is floor(q * n) capped at the last element: with 5 samples, 0.9 gives
    // floor(4.5) = 4, the largest, and 0.5 gives 2; with 10 samples the median is index 5, the
    // upper of the two middle values.
    const auto at = [&](double q) {
        return values[std::min(values.size() - 1,
                               static_cast<size_t>(q * static_cast<double>(values.size())))];
    };
    std::printf("%-44s median %8.1f ms   p90 %8.1f ms   max %8.1f ms   (n=%zu)\n", name, at(0.5), at(0.9),
                values.back(), values.size());
    // Flushed so each section's line appears as soon as it is measured, even when stdout is a
    // pipe.
    std::fflush(stdout);
}

// Our own X connection: tells when the clipboard owner changes, and whether a window is shown.
class XWatch final {
public:
    // Opens the display named by DISPLAY; xcb_connect returns an error connection rather than null
    // on failure, which watchClipboard detects through xcb_connection_has_error.
    XWatch() : m_c(xcb_connect(nullptr, nullptr)) {}
    ~XWatch() { xcb_disconnect(m_c); }
    XWatch(const XWatch&) = delete;
    XWatch& operator=(const XWatch&) = delete;

    // Must run before waitForOwnerChange: it makes an input-only 1x1 window the target for XFixes
    // notices about new CLIPBOARD owners. Returns false without a working connection or without
    // XFixes.
    bool watchClipboard() {
        if (xcb_connection_has_error(m_c) != 0) {
            return false;
        }
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(m_c, &xcb_xfixes_id);
        if (xfixes == nullptr || !xfixes->present) {
            return false;
        }
        // XFixes event codes are offsets from this base, so the selection notice arrives as
        // first_event + XCB_XFIXES_SELECTION_NOTIFY.
        m_xfixesEvent = xfixes->first_event;
        // XFixes needs the client to announce a version before its other requests; the reply is
        // only freed.
        std::free(xcb_xfixes_query_version_reply(m_c, xcb_xfixes_query_version(m_c, 5, 0), nullptr));
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const xcb_window_t window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        // 9 is the length of "CLIPBOARD".
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, 9, "CLIPBOARD"), nullptr);
        xcb_xfixes_select_selection_input(m_c, window, atom->atom,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        std::free(atom);
        // No reply is awaited after the selection request, so without this flush it could sit in
        // the output buffer and no notice would arrive.
        xcb_flush(m_c);
        return true;
    }

    // Time of the next change of clipboard owner, or none after `timeoutMs`.
    std::optional<Clock::time_point> waitForOwnerChange(int timeoutMs) {
        // Polls without blocking every 200 µs and stamps the time when the event is read, so a
        // figure can include up to about 200 µs of polling delay.
        const Clock::time_point start = Clock::now();
        while (msSince(start) < timeoutMs) {
            // Events other than the owner change are freed and skipped; only the first owner
            // change ends the wait.
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
                const bool isOwnerChange =
                    (event->response_type & 0x7f) == m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY;
                std::free(event);
                if (isOwnerChange) {
                    return Clock::now();
                }
            }
            QThread::usleep(200);
        }
        return std::nullopt;
    }

    // Discards owner changes still queued from earlier copies, so the next wait sees only the
    // change caused by the new xclip.
    void drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
            std::free(event);
        }
    }

    // True, false, or none when the window is gone.
    std::optional<bool> isViewable(xcb_window_t window) {
        // One round trip per call; with a null error pointer, a vanished window yields a null
        // reply and the error goes to the event queue, where drain and waitForOwnerChange free it.
        // Viewable means mapped with every ancestor mapped.
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr);
        if (reply == nullptr) {
            return std::nullopt;
        }
        const bool viewable = reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return viewable;
    }

private:
    xcb_connection_t* m_c;
    // Stays 0 until watchClipboard finds XFixes.
    uint8_t m_xfixesEvent = 0;
};

// Runs a tool to completion, with up to 10 s before it is killed and reported as failed; output is
// read only after the process has finished, and success means exit code 0.
bool runTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(2000);
        return false;
    }
    if (output != nullptr) {
        *output = process.readAllStandardOutput();
    }
    return process.exitCode() == 0;
}

// Sends the keys through xdotool to whichever window has the focus.
bool key(const char* keys) {
    return runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(keys)});
}

// Looks for a visible window named exactly "zeraz" and takes the first match; with no match the
// output is empty and toULong gives 0, which is XCB_NONE, so callers keep searching.
xcb_window_t findPopup() {
    QByteArray ids;
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             QStringLiteral("^zeraz$")},
            &ids);
    return static_cast<xcb_window_t>(ids.split('\n').first().trimmed().toULong());
}

// A clipboard owner of the test helper, started and stopped by its own PID.
class OwnerProcess final {
public:
    // Ready only if the helper starts within 5 s, prints something within 10 s, and that first
    // output contains "ready".
    explicit OwnerProcess(const QStringList& arguments) {
        m_process.start(QStringLiteral(ZERAZ_TEST_CLIPBOARD_OWNER), arguments);
        m_ready = m_process.waitForStarted(5000) && m_process.waitForReadyRead(10000) &&
                  m_process.readAllStandardOutput().contains("ready");
    }
    // Killing the helper gives up its clipboard ownership before the next round starts another
    // owner.
    ~OwnerProcess() {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
    OwnerProcess(const OwnerProcess&) = delete;
    OwnerProcess& operator=(const OwnerProcess&) = delete;
    bool isReady() const { return m_ready; }

private:
    QProcess m_process;
    bool m_ready = false;
};

// start must succeed before the other measurements; the popup's window id is kept between
// openings.
class Bench final {
public:
    // skipFirstLaunch is called before start, and the clipboard watch is set up only once zeraz
    // reports that it has started up.
    bool start() {
        if (!m_zeraz.isReady()) {
            return false;
        }
        m_zeraz.skipFirstLaunch();
        if (!m_zeraz.start() || !m_zeraz.waitUntilStartedUp()) {
            std::printf("zeraz did not start:\n%s\n", m_zeraz.outputText().c_str());
            return false;
        }
        if (!m_watch.watchClipboard()) {
            return false;
        }
        // The first opening builds the popup; the figures are about showing it again.
        openPopup();
        // Closing waits for the popup to be hidden, so the first measured opening starts from the
        // same state as the ones after it.
        closePopup();
        return true;
    }

    // Each text carries its index and a fresh UUID, so waitForRow can only match the entry stored
    // for this copy.
    void copyToStored(int copies) {
        std::vector<double> fromOwnerChange;
        std::vector<double> fromXclipStart;
        for (int i = 0; i < copies; ++i) {
            const QString text =
                QStringLiteral("latency probe %1 %2").arg(i).arg(QUuid::createUuid().toString(QUuid::Id128));
            // Cleared before starting xclip, so an owner change already queued is not counted for
            // this copy.
            m_watch.drain();
            auto xclip = std::make_unique<QProcess>();
            // Taken before xclip starts, so the second figure also covers process start-up and the
            // write.
            const Clock::time_point started = Clock::now();
            xclip->start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                                   QStringLiteral("clipboard")});
            xclip->waitForStarted(5000);
            xclip->write(text.toUtf8());
            xclip->closeWriteChannel();
            xclip->waitForBytesWritten(5000); // no event loop here to do it
            const std::optional<Clock::time_point> owned = m_watch.waitForOwnerChange(5000);
            // A copy that fails at either stage is reported and left out of both figures; each
            // stage waits at most 5 s.
            if (!owned) {
                std::printf("copy %d: the clipboard owner did not change\n", i);
            } else if (!waitForRow(text, 5000)) {
                std::printf("copy %d was not stored\n", i);
            } else {
                fromOwnerChange.push_back(msSince(*owned));
                fromXclipStart.push_back(msSince(started));
            }
            // xclip -quiet keeps serving the selection in the foreground, and destroying a running
            // QProcess kills it, so every xclip is kept until all the copies are done.
            m_xclips.push_back(std::move(xclip));
            QThread::msleep(100); // the user is not a machine gun
        }
        printFigures("copy -> stored (from the change of owner)", fromOwnerChange);
        printFigures("copy -> stored (from starting xclip)", fromXclipStart);
        stopXclips();
    }

    // Each round starts a new owner with the given helper arguments; if one fails to start, the
    // whole scenario ends without printing figures.
    void popupWhileOwnerHangs(const char* name, const QStringList& ownerArguments, int rounds) {
        std::vector<double> latencies;
        for (int round = 0; round < rounds; ++round) {
            OwnerProcess owner(ownerArguments);
            if (!owner.isReady()) {
                std::printf("%s: the owner did not start\n", name);
                return;
            }
            // Past the next tick of a once-a-second poll, while a read of at most 2 s is under way.
            QThread::msleep(1100);
            // Openings that time out are left out of the figures; the owner lives until the end of
            // the round, after the popup is closed.
            if (const std::optional<double> latency = openPopup()) {
                latencies.push_back(*latency);
            }
            closePopup();
        }
        printFigures(name, latencies);
    }

    // Reads zeraz's user plus system clock ticks before and after the sleep and converts them to
    // ms with _SC_CLK_TCK; the percent is ms / (seconds * 1000) * 100, so 50 ms over 10 s prints
    // 0.50 %.
    void idleCpu(int seconds) {
        const qint64 before = cpuTicks();
        QThread::sleep(seconds);
        const qint64 after = cpuTicks();
        const double ms =
            static_cast<double>(after - before) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
        std::printf("%-44s %8.1f ms of processor time in %d s (%.2f %%)\n", "idle zeraz", ms, seconds,
                    ms / (seconds * 10.0));
    }

private:
    // The store is created with the first entry: until then there is nothing to open.
    bool openStore() {
        // Opens the store read-only under the connection name "bench"; while the file is absent it
        // returns false and waitForRow tries again.
        if (m_db.isOpen()) {
            return true;
        }
        if (!QFile::exists(m_zeraz.storeFile())) {
            return false;
        }
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        m_db.setDatabaseName(m_zeraz.storeFile());
        m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        return m_db.open();
    }

    // Matches the exact stored text in CClipboardItem.stringValue and sleeps 250 µs between tries;
    // false once timeoutMs has passed.
    bool waitForRow(const QString& text, int timeoutMs) {
        const Clock::time_point start = Clock::now();
        while (msSince(start) < timeoutMs) {
            if (openStore()) {
                QSqlQuery query(m_db);
                query.prepare(QStringLiteral("SELECT 1 FROM CClipboardItem WHERE stringValue = ?"));
                query.bindValue(0, text);
                if (query.exec() && query.next()) {
                    return true;
                }
            }
            QThread::usleep(250);
        }
        return false;
    }

    // Alt+V until the popup shows; the time from the key press until it is viewable.
    std::optional<double> openPopup() {
        // Stamped before xdotool runs, so the latency includes the tool's start-up.
        const Clock::time_point pressed = Clock::now();
        if (!key("alt+v")) {
            return std::nullopt;
        }
        while (msSince(pressed) < 60000) {
            // The window id is looked up once and reused; a window that no longer exists resets it
            // for a new search, while an existing but unmapped one keeps the wait going, for up to
            // 60 s.
            if (m_popup == XCB_NONE) {
                m_popup = findPopup();
            }
            if (m_popup != XCB_NONE) {
                const std::optional<bool> viewable = m_watch.isViewable(m_popup);
                if (!viewable) {
                    m_popup = XCB_NONE;
                } else if (*viewable) {
                    return msSince(pressed);
                }
            }
            QThread::usleep(500);
        }
        std::printf("the popup did not open\n");
        return std::nullopt;
    }

    // Sends Escape, then waits until the popup is unmapped or gone (a missing window counts as not
    // viewable), for at most 60 s; with no known popup it returns at once.
    void closePopup() {
        key("Escape");
        const Clock::time_point start = Clock::now();
        while (m_popup != XCB_NONE && m_watch.isViewable(m_popup).value_or(false) && msSince(start) < 60000) {
            QThread::msleep(5);
        }
    }

    // Reads /proc/<pid>/stat of zeraz; 0 when the file cannot be opened or has too few fields.
    qint64 cpuTicks() {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_zeraz.process().processId()));
        if (!stat.open(QIODevice::ReadOnly)) {
            return 0;
        }
        const QByteArray line = stat.readAll();
        // Fields after the command name (which may hold spaces): utime is the 14th, stime the 15th.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : 0;
    }

    // Stops every xclip kept by copyToStored, so no leftover owner serves the clipboard during the
    // later measurements.
    void stopXclips() {
        for (const auto& xclip : m_xclips) {
            xclip->kill(); // the xclip started above, by its PID
            xclip->waitForFinished(2000);
        }
        m_xclips.clear();
    }

    ZerazProcess m_zeraz;
    XWatch m_watch;
    QSqlDatabase m_db;
    // The popup's window id once found, reused across openings.
    xcb_window_t m_popup = XCB_NONE;
    // The xclip processes that must stay alive while they own the clipboard.
    std::vector<std::unique_ptr<QProcess>> m_xclips;
};

// Returns the integer after the named flag; a missing flag or a flag with nothing after it gives
// the fallback, and a non-numeric value gives 0 from toInt, so "--copies abc" runs no copies and
// prints "no samples".
int argument(const QStringList& arguments, const QString& name, int fallback) {
    const int at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1).toInt() : fallback;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Without a display the bench exits with 0 and is skipped, not failed.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::puts(
            "capture_latency_bench: needs an X display (run it through scripts/test-env.sh or make bench)");
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("ZERAZ_BINARY_DIR")) {
        // The built-in path is used only when the environment does not already set one.
        qputenv("ZERAZ_BINARY_DIR", ZERAZ_BINARY_DIR);
    }
    const QStringList arguments = QCoreApplication::arguments();
    const int copies = argument(arguments, QStringLiteral("--copies"), 50);
    const int rounds = argument(arguments, QStringLiteral("--hung-rounds"), 5);
    const int idleSeconds = argument(arguments, QStringLiteral("--idle-seconds"), 10);

    Bench bench;
    if (!bench.start()) {
        return 1;
    }
    // Idle processor time is measured after the copies, before the four popup scenarios with
    // differently behaving owners.
    bench.copyToStored(copies);
    bench.idleCpu(idleSeconds);
    bench.popupWhileOwnerHangs("Alt+V -> popup, ordinary owner",
                               {QStringLiteral("--text"), QStringLiteral("plain")}, rounds);
    bench.popupWhileOwnerHangs("Alt+V -> popup, silent owner", {QStringLiteral("--hang")}, rounds);
    bench.popupWhileOwnerHangs(
        "Alt+V -> popup, owner answers targets only",
        {QStringLiteral("--text"), QStringLiteral("t"), QStringLiteral("--targets-only")}, rounds);
    bench.popupWhileOwnerHangs(
        "Alt+V -> popup, owner stalls INCR",
        {QStringLiteral("--text"), QStringLiteral("stalled text"), QStringLiteral("--stall-incr")}, rounds);
    return 0;
}
