#pragma once

#include "platform/HotKeyService.h"
#include "shortcuts/Shortcut.h"

#include <functional>
#include <memory>
#include <optional>

// One registration with the hotkey service. It is registered exactly as long as it
// exists: destroying it is the only way to unregister.
class HotKey final {
public:
    // The library's four-character signature, 'ZRHK'.
    static constexpr quint32 Signature = 0x5A52484B;

    // Registers the shortcut; null when the service refuses it, when there is no service,
    // and for a shortcut without a key.
    // Every attempt uses up an identifier.
    static std::unique_ptr<HotKey> registeredHotKeyWithShortcut(const Shortcut& shortcut,
                                                                HotKeyService* service);
    ~HotKey();
    HotKey(const HotKey&) = delete;
    HotKey& operator=(const HotKey&) = delete;

    quint32 carbonID() const { return m_carbonID; }
    const std::function<void()>& action() const { return m_action; }
    void setAction(std::function<void()> action) { m_action = std::move(action); }

    // The last identifier handed out (0 before the first hot key).
    static quint32 lastIdentifier();

private:
    HotKey(quint32 carbonID, HotKeyService* service, HotKeyService::HotKeyRef ref);

    quint32 m_carbonID;
    std::function<void()> m_action;
    HotKeyService* m_service;
    std::optional<HotKeyService::HotKeyRef> m_hotKeyRef;
};
