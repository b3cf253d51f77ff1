/*
 * Keeps the global event monitors a test registers, each under its own token, and hands every
 * event the test sends to each monitor of the matching type, in token order. While refusal is
 * switched on, new monitors get no token.
 */
#include "platform/inmemory/InMemoryGlobalEventMonitor.h"

std::optional<GlobalMonitorToken> InMemoryGlobalEventMonitor::addGlobalMonitor(GlobalEventType type,
                                                                               Handler handler) {
    // A refused monitor uses up no token.
    if (m_refuses) {
        return std::nullopt;
    }
    // Tokens start at 1 and rise with each monitor, so none is reused.
    const GlobalMonitorToken token = m_nextToken++;
    m_monitors.emplace(token, Monitor{type, std::move(handler)});
    return token;
}

void InMemoryGlobalEventMonitor::removeMonitor(GlobalMonitorToken token) {
    // Removing an unknown token does nothing.
    m_monitors.erase(token);
}

void InMemoryGlobalEventMonitor::send(const GlobalEvent& event) {
    // Copy first: a handler may add or remove monitors.
    QList<Handler> handlers;
    for (const auto& [token, monitor] : m_monitors) {
        if (monitor.type == event.type) {
            handlers.append(monitor.handler);
        }
    }
    // A handler that an earlier handler removes during the same send still gets this event, and a
    // monitor added during the send does not.
    for (const Handler& handler : handlers) {
        handler(event);
    }
}

void InMemoryGlobalEventMonitor::typeKey(const QString& characters, quint64 flags) {
    // The press and the release share their flags and characters and differ only in type.
    GlobalEvent event;
    event.modifierFlags = flags;
    event.charactersIgnoringModifiers = characters;
    event.type = GlobalEventType::KeyDown;
    send(event);
    event.type = GlobalEventType::KeyUp;
    send(event);
}

int InMemoryGlobalEventMonitor::monitorCount(GlobalEventType type) const {
    int count = 0;
    for (const auto& [token, monitor] : m_monitors) {
        count += monitor.type == type ? 1 : 0;
    }
    return count;
}
