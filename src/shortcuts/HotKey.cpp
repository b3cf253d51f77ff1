#include "shortcuts/HotKey.h"

namespace {
// Process-wide and only touched on the main thread; identifiers are never reused.
quint32& identifierCounter() {
    static quint32 counter = 0;
    return counter;
}
} // namespace

std::unique_ptr<HotKey> HotKey::registeredHotKeyWithShortcut(const Shortcut& shortcut,
                                                             HotKeyService* service) {
    const quint32 identifier = ++identifierCounter();
    // A shortcut without a key would otherwise go out as key code 0, the A key.
    if (service == nullptr || shortcut.keyCode() == Shortcut::NotFound) {
        return nullptr;
    }
    HotKeyService::HotKeyRef ref = 0;
    const int status = service->registerHotKey(shortcut.carbonKeyCode(), shortcut.carbonFlags(),
                                               HotKeyIdentifier{Signature, identifier}, &ref);
    if (status != HotKeyService::NoError) {
        return nullptr;
    }
    return std::unique_ptr<HotKey>(new HotKey(identifier, service, ref));
}

HotKey::HotKey(quint32 carbonID, HotKeyService* service, HotKeyService::HotKeyRef ref)
    : m_carbonID(carbonID), m_service(service), m_hotKeyRef(ref) {}

HotKey::~HotKey() {
    if (m_hotKeyRef) {
        m_service->unregisterHotKey(*m_hotKeyRef);
        m_hotKeyRef.reset();
    }
}

quint32 HotKey::lastIdentifier() {
    return identifierCounter();
}
