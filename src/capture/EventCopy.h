#pragma once

#include "capture/CopyProtocol.h"
#include "platform/GlobalEventMonitor.h"

#include <QObject>

#include <optional>

// Watches the copy and cut keystrokes typed in other applications: a key released after
// a key-down with only the left Command modifier (left Control on Linux) held, whose
// characters without modifiers are "c" or "x", reports a copy.
class EventCopy final : public QObject, public CopyProtocol {
    Q_OBJECT
public:
    // Installs the key-down and key-up monitors at once (default: the shared monitor).
    explicit EventCopy(GlobalEventMonitor* monitor = nullptr, QObject* parent = nullptr);

    bool cmdKeyIsDown() const { return m_cmdKeyIsDown; }
    std::optional<GlobalMonitorToken> keyUp() const { return m_keyUp; }
    std::optional<GlobalMonitorToken> keyDown() const { return m_keyDown; }

    void stop() override;

private:
    void handleKeyDown(const GlobalEvent& event);
    void handleKeyUp(const GlobalEvent& event);

    bool m_cmdKeyIsDown = false;
    std::optional<GlobalMonitorToken> m_keyUp;
    std::optional<GlobalMonitorToken> m_keyDown;
    GlobalEventMonitor* m_monitor;
};
