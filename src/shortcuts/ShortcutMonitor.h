#pragma once

#include "platform/HotKeyService.h"
#include "shortcuts/HotKey.h"
#include "shortcuts/Shortcut.h"

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

// The registry of global shortcuts and their actions; the application builds one over its
// hotkey service and hands it to every part that registers shortcuts. One combination has at
// most one entry. Actions run on the main thread's event loop after the press has been
// handled, never inside the platform's event handling, so an action may register or
// unregister shortcuts, its own included.
class ShortcutMonitor final {
public:
    // Null when the service's event handler cannot be installed. The monitor must go before
    // the service: it unregisters everything when destroyed.
    static std::unique_ptr<ShortcutMonitor> create(HotKeyService& service);
    ~ShortcutMonitor();
    ShortcutMonitor(const ShortcutMonitor&) = delete;
    ShortcutMonitor& operator=(const ShortcutMonitor&) = delete;

    // False when the service refuses the combination; an older registration of an equal
    // shortcut then stays in force.
    bool registerShortcut(const Shortcut& shortcut, std::function<void()> action);
    void unregisterShortcut(const std::optional<Shortcut>& shortcut);
    void unregisterAllShortcuts();
    bool isShortcutRegistered(const Shortcut& shortcut) const;

    void handleEvent(const HotKeyEvent& event);

    HotKeyService& service() const { return *m_service; }

private:
    explicit ShortcutMonitor(HotKeyService& service);

    HotKeyService* m_service;
    std::unordered_map<Shortcut, std::unique_ptr<HotKey>> m_hotKeys;
    std::optional<HotKeyService::HandlerRef> m_eventHandlerRef;
};
