/*
 * Ties global shortcut registrations to one installed event handler. create installs the handler,
 * and registerShortcut keeps each HotKey in a map keyed by its Shortcut. handleEvent finds the
 * entry whose identifier matches a press and queues that entry's action. Destroying a map entry is
 * what unregisters its combination, so erase and clear are the unregistration paths.
 */
#include "shortcuts/ShortcutMonitor.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QMetaObject>

std::unique_ptr<ShortcutMonitor> ShortcutMonitor::create(HotKeyService& service) {
    std::unique_ptr<ShortcutMonitor> monitor(new ShortcutMonitor(service));
    HotKeyService::HandlerRef ref = 0;
    // The handler holds a raw pointer; the destructor removes the handler before the monitor's
    // memory is released.
    ShortcutMonitor* raw = monitor.get();
    const int status =
        service.installEventHandler([raw](const HotKeyEvent& event) { raw->handleEvent(event); }, &ref);
    if (status != HotKeyService::NoError) {
        Log::print(QStringLiteral("Could not install the hotkey event handler (status %1)").arg(status));
        return nullptr;
    }
    monitor->m_eventHandlerRef = ref;
    return monitor;
}

ShortcutMonitor::ShortcutMonitor(HotKeyService& service) : m_service(&service) {}

ShortcutMonitor::~ShortcutMonitor() {
    // Hot keys are released first, so every combination is unregistered while the handler is still
    // installed.
    m_hotKeys.clear();
    if (m_eventHandlerRef) {
        m_service->removeEventHandler(*m_eventHandlerRef);
    }
}

bool ShortcutMonitor::registerShortcut(const Shortcut& shortcut, std::function<void()> action) {
    std::unique_ptr<HotKey> hotKey = HotKey::registeredHotKeyWithShortcut(shortcut, m_service);
    if (!hotKey) {
        // Says which combination, never anything the user typed or copied.
        Log::print(QStringLiteral("Could not register the shortcut %1 (key code %2, modifier flags %3): "
                                  "another application may be using it")
                       .arg(shortcut.description())
                       .arg(shortcut.keyCode())
                       .arg(shortcut.modifierFlags()));
        return false;
    }
    hotKey->setAction(std::move(action));
    // The new hot key is registered before the old one (if any) is destroyed here.
    m_hotKeys[shortcut.copy()] = std::move(hotKey);
    return true;
}

void ShortcutMonitor::unregisterShortcut(const std::optional<Shortcut>& shortcut) {
    if (!shortcut) {
        return;
    }
    // Erasing a shortcut that is not registered does nothing.
    m_hotKeys.erase(*shortcut);
}

void ShortcutMonitor::unregisterAllShortcuts() {
    m_hotKeys.clear();
}

bool ShortcutMonitor::isShortcutRegistered(const Shortcut& shortcut) const {
    return m_hotKeys.find(shortcut) != m_hotKeys.end();
}

void ShortcutMonitor::handleEvent(const HotKeyEvent& event) {
    if (event.eventClass != HotKeyService::KeyboardEventClass) {
        return;
    }
    if (!event.hotKeyID || event.hotKeyID->signature != HotKey::Signature) {
        return;
    }
    // The search is linear by identifier; each HotKey gets a fresh identifier, so at most one
    // entry matches.
    for (const auto& [shortcut, hotKey] : m_hotKeys) {
        if (hotKey->carbonID() != event.hotKeyID->id) {
            continue;
        }
        if (hotKey->action()) {
            // Deferred to the main thread's event loop; the copy keeps the action alive
            // even if it unregisters its own shortcut.
            QMetaObject::invokeMethod(QCoreApplication::instance(), hotKey->action(), Qt::QueuedConnection);
        }
        return;
    }
}
