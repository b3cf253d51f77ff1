#pragma once

#include "platform/HotKeyService.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QMap>

#include <memory>

#include <xcb/xcb.h>

// Global hotkeys on X11: a passive key grab on the root window for every combination of
// the NumLock and CapsLock masks, so the hotkey also works with those locks on. Presses
// reach Qt's connection and are picked up here, in the native event filter.
//
// Grabs are shared per combination: registering a combination this process already
// grabbed only adds a registration (X would merge the grabs anyway), the newest
// registration receives the presses, and the grab goes when the last one is unregistered.
class X11HotKeyService final : public HotKeyService, public QAbstractNativeEventFilter {
public:
    // Null unless the application runs on the xcb platform.
    static std::unique_ptr<X11HotKeyService> create();
    X11HotKeyService(xcb_connection_t* connection, xcb_window_t root);
    ~X11HotKeyService() override;

    int registerHotKey(quint32 keyCode, quint32 modifiers, HotKeyIdentifier identifier,
                       HotKeyRef* outRef) override;
    int unregisterHotKey(HotKeyRef ref) override;
    int installEventHandler(EventHandler handler, HandlerRef* outRef) override;
    void removeEventHandler(HandlerRef ref) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // The X modifier mask of a registration's modifier bits.
    static quint16 x11Modifiers(quint32 modifiers);
    quint16 numLockMask() const { return m_numLockMask; }

private:
    struct Registration {
        HotKeyRef ref;
        HotKeyIdentifier identifier;
    };
    static quint32 comboKey(quint8 keyCode, quint16 modifiers) {
        return (quint32(keyCode) << 16) | modifiers;
    }

    QList<quint16> lockVariants() const;
    void updateNumLockMask();
    void ungrab(quint8 keyCode, quint16 modifiers, const QList<quint16>& variants);
    bool dispatch(quint8 keyCode, quint16 state);

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    quint16 m_numLockMask = 0;
    QHash<quint32, QList<Registration>> m_grabs;
    // The lock variants each combination was grabbed with (the NumLock mask may change).
    QHash<quint32, QList<quint16>> m_grabVariants;
    QHash<HotKeyRef, quint32> m_refs;
    QMap<HandlerRef, EventHandler> m_handlers;
    HotKeyRef m_nextRef = 1;
    HandlerRef m_nextHandler = 1;
};
