#pragma once

#include "platform/HotKeyService.h"

#include <QList>
#include <QMap>
#include <QSet>

// Hotkeys held in memory, for unit tests of logic: a test presses combinations and can
// make the "system" refuse some of them, as when another application owns them.
class InMemoryHotKeyService final : public HotKeyService {
public:
    struct Registration {
        quint32 keyCode = 0;
        quint32 modifiers = 0;
        HotKeyIdentifier identifier;
    };

    int registerHotKey(quint32 keyCode, quint32 modifiers, HotKeyIdentifier identifier,
                       HotKeyRef* outRef) override;
    int unregisterHotKey(HotKeyRef ref) override;
    int installEventHandler(EventHandler handler, HandlerRef* outRef) override;
    void removeEventHandler(HandlerRef ref) override;

    // Presses a combination: the newest registration of it reaches every handler.
    // Returns false when nothing is registered for it.
    bool press(quint32 keyCode, quint32 modifiers);
    // Delivers an arbitrary event to every handler.
    void deliver(const HotKeyEvent& event);

    // Combinations that "another application" owns: registering them fails.
    void refuse(quint32 keyCode, quint32 modifiers) { m_refused.insert(key(keyCode, modifiers)); }
    // Makes installing an event handler fail.
    void setHandlersRefused(bool refused) { m_handlersRefused = refused; }

    bool isRegistered(quint32 keyCode, quint32 modifiers) const;
    int registrationCount() const { return static_cast<int>(m_registrations.size()); }
    int handlerCount() const { return static_cast<int>(m_handlers.size()); }
    QList<Registration> registrations() const { return m_registrations.values(); }
    // Every successful registration and unregistration, in order: "+key/mods" or "-key/mods".
    const QStringList& journal() const { return m_journal; }

private:
    static quint64 key(quint32 keyCode, quint32 modifiers) { return (quint64(keyCode) << 32) | modifiers; }

    QMap<HotKeyRef, Registration> m_registrations;
    QMap<HandlerRef, EventHandler> m_handlers;
    QSet<quint64> m_refused;
    QStringList m_journal;
    HotKeyRef m_nextRef = 1;
    HandlerRef m_nextHandler = 1;
    bool m_handlersRefused = false;
};
