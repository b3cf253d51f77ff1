// Times the global hotkeys on a real X server: how long a press takes to reach its action,
// and how long the popup's sixteen navigation keys take to register and to unregister.
#include "paste/Keyboard.h"
#include "platform/x11/X11HotKeyService.h"
#include "shortcuts/ShortcutMonitor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

using Clock = std::chrono::steady_clock;

// Converts a steady-clock duration to fractional microseconds.
double micros(Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

// The percentile index is q * (n - 1) truncated: with 200 samples, 0.9 gives 179 and 0.5 gives 99.
// Callers pass non-empty samples; the target is printed as text only, never checked.
void report(const char* name, std::vector<double> samples, const char* target = nullptr) {
    std::sort(samples.begin(), samples.end());
    const auto at = [&samples](double q) {
        return samples[static_cast<size_t>(q * double(samples.size() - 1))];
    };
    std::printf("%-44s n=%4zu  median %9.1f us  p90 %9.1f us  max %9.1f us%s%s\n", name, samples.size(),
                at(0.5), at(0.9), samples.back(), target != nullptr ? "  target " : "",
                target != nullptr ? target : "");
}

// Sends key presses like a keyboard would, from a connection of its own (XTEST).
struct FakeKeyboard {
    // A connection separate from the application's, so presses reach the server like input from a
    // device; members initialize in declaration order, so root is read after the connection
    // exists.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    ~FakeKeyboard() { xcb_disconnect(connection); }
    // Requests are buffered until flush; XCB_CURRENT_TIME sends them with no delay.
    void key(quint8 keycode, bool press) {
        xcb_test_fake_input(connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME,
                            root, 0, 0, 0);
    }
    void flush() { xcb_flush(connection); }
};

// Returns silently on timeout, so callers check the condition themselves afterwards.
void waitFor(const std::function<bool()>& condition, int timeoutMs = 2000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("shortcuts_bench needs an X display (run it through scripts/test-env.sh).\n");
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    auto service = X11HotKeyService::create();
    if (!service) {
        std::printf("shortcuts_bench: no xcb platform\n");
        return 1;
    }
    const std::unique_ptr<ShortcutMonitor> shortcutMonitor = ShortcutMonitor::create(*service);
    ShortcutMonitor* monitor = shortcutMonitor.get();
    if (monitor == nullptr) {
        std::printf("shortcuts_bench: no hotkey event handler\n");
        return 1;
    }

    // Press of Alt+V to its action.
    Clock::time_point fired;
    int count = 0;
    // The callback records the time of the press and counts it, so the loop can tell a new press
    // from an old one.
    monitor->registerShortcut(Shortcut(9, Shortcut::OptionFlag), [&] {
        fired = Clock::now();
        ++count;
    });
    FakeKeyboard keyboard;
    std::vector<double> latency;
    for (int i = 0; i < 200; ++i) {
        const int before = count;
        keyboard.key(64, true); // Alt_L
        keyboard.key(55, true); // V
        keyboard.key(55, false);
        keyboard.key(64, false);
        // Taken after queuing but before the flush, so the latency covers sending, server
        // delivery, Qt dispatch and the callback.
        const Clock::time_point sent = Clock::now();
        keyboard.flush();
        // Presses that do not arrive within 2 s are left out of the figures.
        waitFor([&] { return count > before; });
        if (count > before) {
            latency.push_back(micros(fired - sent));
        }
        // Handles any remaining events from this press before the next one is sent.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    monitor->unregisterAllShortcuts();
    if (latency.empty()) {
        std::printf("shortcuts_bench: no hotkey press arrived\n");
        return 1;
    }
    report("hotkey press (XTEST send) -> action", latency);

    // The popup's navigation keys: six navigation keys and ten digits.
    std::vector<double> registering;
    std::vector<double> unregistering;
    for (int i = 0; i < 200; ++i) {
        const Clock::time_point start = Clock::now();
        // Constructing the Keyboard registers its keys on the monitor, and reset unregisters them
        // when it is destroyed; each call is timed separately.
        auto keys = std::make_unique<Keyboard>(monitor, true);
        const Clock::time_point registered = Clock::now();
        keys.reset();
        const Clock::time_point unregistered = Clock::now();
        registering.push_back(micros(registered - start));
        unregistering.push_back(micros(unregistered - registered));
    }
    report("register the 16 navigation keys", registering, "< 5000 us");
    report("unregister the 16 navigation keys", unregistering, "< 5000 us");
    return 0;
}
