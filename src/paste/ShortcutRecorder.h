#pragma once

#include "platform/GlobalEventMonitor.h"

#include <functional>
#include <optional>

// A key-up monitor that reports typed shortcuts (the settings screen holds a field for one,
// but offers fixed shortcut choices instead). Destroying it removes its monitor.
class ShortcutRecorder final {
public:
    explicit ShortcutRecorder(GlobalEventMonitor& monitor) : m_monitor(monitor) {}
    ~ShortcutRecorder();
    ShortcutRecorder(const ShortcutRecorder&) = delete;
    ShortcutRecorder& operator=(const ShortcutRecorder&) = delete;

    const std::optional<GlobalMonitorToken>& keyUp() const { return m_keyUp; }
    void setKeyUp(std::optional<GlobalMonitorToken> token) { m_keyUp = token; }

    // Called with a key code and modifier flags.
    const std::function<void(qint64, qint64)>& onChange() const { return m_onChange; }
    void setOnChange(std::function<void(qint64, qint64)> onChange) { m_onChange = std::move(onChange); }

private:
    GlobalEventMonitor& m_monitor;
    std::optional<GlobalMonitorToken> m_keyUp;
    std::function<void(qint64, qint64)> m_onChange;
};
