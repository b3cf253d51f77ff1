#pragma once

#include "platform/GlobalEventMonitor.h"

#include <QList>

#include <map>

// Global monitors driven by the test: `send` hands an event to every monitor of its type.
class InMemoryGlobalEventMonitor final : public GlobalEventMonitor {
public:
    std::optional<GlobalMonitorToken> addGlobalMonitor(GlobalEventType type, Handler handler) override;
    void removeMonitor(GlobalMonitorToken token) override;

    void send(const GlobalEvent& event);
    // Convenience: a key press and release of `characters` with `flags` held.
    void typeKey(const QString& characters, quint64 flags);

    int monitorCount() const { return static_cast<int>(m_monitors.size()); }
    int monitorCount(GlobalEventType type) const;
    // While set, every new monitor is refused.
    void setRefusesMonitors(bool refuses) { m_refuses = refuses; }

private:
    struct Monitor {
        GlobalEventType type;
        Handler handler;
    };
    std::map<GlobalMonitorToken, Monitor> m_monitors;
    GlobalMonitorToken m_nextToken = 1;
    bool m_refuses = false;
};
