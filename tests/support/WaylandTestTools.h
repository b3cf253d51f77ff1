#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// Other applications of a Wayland session for tests under the private headless sway that
// scripts/test-env.sh starts (its socket in ZERAZ_TEST_WAYLAND_DISPLAY): wl-copy, wl-paste
// and the owner helper. Every process started here is stopped by its own PID when the
// object goes away.
class WaylandTestTools final {
public:
    WaylandTestTools() = default;
    ~WaylandTestTools();
    WaylandTestTools(const WaylandTestTools&) = delete;
    WaylandTestTools& operator=(const WaylandTestTools&) = delete;

    // The test compositor's socket; empty when the test session has none.
    static QByteArray display();
    // Why the Wayland tests cannot run here, or empty when they can.
    static QString missing();
    // An environment whose programs talk to the test compositor.
    static QProcessEnvironment environment();

    // `wl-copy --foreground` copying `text` (as `type` when given); returns at once.
    QProcess* wlCopy(const QByteArray& text, const QString& type = QString());
    // The owner helper with the given arguments; returns once it owns the clipboard.
    QProcess* owner(const QStringList& arguments);
    // What `wl-paste --no-newline` (of `type`, when given) prints, read with the event loop
    // running (this process may be the clipboard's owner); none when it fails.
    static std::optional<QByteArray> wlPaste(const QString& type = QString());

    static QString ownerProgram();

private:
    QProcess* start(const QString& program, const QStringList& arguments);
    std::vector<std::unique_ptr<QProcess>> m_processes;
};
