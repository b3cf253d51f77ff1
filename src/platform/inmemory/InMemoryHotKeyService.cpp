/*
 * Simulates a system hotkey registry for tests. Registrations and event handlers each sit in a map
 * under refs that rise from 1, combinations marked as refused always fail to register, and a
 * journal records each successful change. press finds the newest matching registration and passes
 * its event through deliver, which calls every handler in the order they were installed.
 */
#include "platform/inmemory/InMemoryHotKeyService.h"

#include <QStringList>

namespace {
QString journalEntry(QChar sign, quint32 keyCode, quint32 modifiers) {
    // A plus sign, key code 9 and modifiers 256 give "+9/100", with the modifiers written in hex.
    return sign + QString::number(keyCode) + QLatin1Char('/') + QString::number(modifiers, 16);
}
} // namespace

int InMemoryHotKeyService::registerHotKey(quint32 keyCode, quint32 modifiers, HotKeyIdentifier identifier,
                                          HotKeyRef* outRef) {
    // key() puts the key code in the high 32 bits, so each code and modifier pair has its own
    // value. Registering an accepted combination again is allowed and gives a separate ref.
    if (m_refused.contains(key(keyCode, modifiers))) {
        return HotKeyExistsError;
    }
    const HotKeyRef ref = m_nextRef++;
    m_registrations.insert(ref, Registration{keyCode, modifiers, identifier});
    m_journal.append(journalEntry(QLatin1Char('+'), keyCode, modifiers));
    // outRef may be null, and the registration still counts.
    if (outRef != nullptr) {
        *outRef = ref;
    }
    return NoError;
}

int InMemoryHotKeyService::unregisterHotKey(HotKeyRef ref) {
    const auto it = m_registrations.find(ref);
    if (it == m_registrations.end()) {
        // An unknown or already removed ref gives InvalidHotKeyError and adds nothing to the
        // journal.
        return InvalidHotKeyError;
    }
    m_journal.append(journalEntry(QLatin1Char('-'), it->keyCode, it->modifiers));
    m_registrations.erase(it);
    return NoError;
}

int InMemoryHotKeyService::installEventHandler(EventHandler handler, HandlerRef* outRef) {
    if (m_handlersRefused) {
        return NotAvailableError;
    }
    const HandlerRef ref = m_nextHandler++;
    m_handlers.insert(ref, std::move(handler));
    if (outRef != nullptr) {
        *outRef = ref;
    }
    return NoError;
}

void InMemoryHotKeyService::removeEventHandler(HandlerRef ref) {
    m_handlers.remove(ref);
}

bool InMemoryHotKeyService::press(quint32 keyCode, quint32 modifiers) {
    // The newest registration wins, as the newest passive grab does.
    for (auto it = m_registrations.constEnd(); it != m_registrations.constBegin();) {
        --it;
        if (it->keyCode == keyCode && it->modifiers == modifiers) {
            deliver(HotKeyEvent{KeyboardEventClass, HotKeyPressedKind, it->identifier});
            return true;
        }
    }
    return false;
}

void InMemoryHotKeyService::deliver(const HotKeyEvent& event) {
    const auto handlers = m_handlers; // a handler may remove itself
    for (const auto& handler : handlers) {
        handler(event);
    }
}

bool InMemoryHotKeyService::isRegistered(quint32 keyCode, quint32 modifiers) const {
    for (const auto& registration : m_registrations) {
        if (registration.keyCode == keyCode && registration.modifiers == modifiers) {
            return true;
        }
    }
    return false;
}
