#include "app/AppDelegate.h"

#include "paste/Key.h"
#include "paste/Keyboard.h"
#include "paste/PortalPaste.h"
#include "paste/ShortcutPaste.h"
#include "platform/AccessibilityTrust.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QPointer>

void AppDelegate::setupPaste() {
    // The old trigger goes first: the monitor keys registrations by shortcut, so an old
    // trigger destroyed after the new one registered would remove the new registration.
    m_paste.reset();
    if (GlobalShortcuts* globalShortcuts = m_services.session.globalShortcuts) {
        auto portalPaste = std::make_shared<PortalPaste>(
            *globalShortcuts, ShortcutPaste::storedShortcut(UserDefaults::standard()));
        connect(portalPaste.get(), &PortalPaste::stateChanged, this, [paste = portalPaste.get()] {
            if (!paste->unavailableReason().isEmpty()) {
                Log::print(QStringLiteral("Show-history shortcut not bound (%1): bind a key to the command "
                                          "\"zeraz toggle\" in the desktop's settings")
                               .arg(paste->unavailableReason()));
            }
        });
        m_paste = portalPaste;
    } else {
        m_paste = std::make_shared<ShortcutPaste>(m_services.shortcutMonitor);
    }
    QPointer<AppDelegate> weakSelf(this);
    m_paste->setOnPaste([weakSelf] {
        if (weakSelf) {
            weakSelf->showClipboards();
        }
    });
    updateShowClipboardsTitle();
}

void AppDelegate::setupKeyboard() {
    m_keyboard.reset();
    if (!m_settings.getBool(UserPreferences::enableKeyboardNavigation)) {
        return;
    }
    // The digits choose rows only where rows are numbered: while keys can be watched.
    m_keyboard = std::make_shared<Keyboard>(m_services.shortcutMonitor,
                                            m_services.accessibilityTrust.isProcessTrusted());
    QPointer<AppDelegate> weakSelf(this);
    m_keyboard->setOnKeyPressed([weakSelf](const Key& key) {
        if (weakSelf) {
            weakSelf->m_popup.handleKey(key);
        }
    });
}

void AppDelegate::stopKeyboard() {
    m_keyboard.reset();
}

PortalPaste* AppDelegate::portalPaste() const {
    return dynamic_cast<PortalPaste*>(m_paste.get());
}
