/*
 * Creates and tears down the PIN pad or the password strip inside the host, and turns their
 * callbacks into the pane's signals. Each show call clears first, so at most one view exists.
 * layout then splits the list area between that view and the list.
 */
#include "protection/ui/ProtectedPane.h"

#include "protection/ui/PasswordGeneratorCell.h"
#include "protection/ui/UnlockView.h"

#include <algorithm>

ProtectedPane::ProtectedPane(QWidget* host, KeychainWrapper& keychain, Pasteboard& pasteboard,
                             PasswordSuggestion* passwords)
    : QObject(host), m_host(host), m_keychain(keychain), m_pasteboard(pasteboard), m_passwords(passwords) {}

ProtectedPane::~ProtectedPane() {
    clear();
}

UnlockView* ProtectedPane::pinPad() const {
    return m_pinPad.data();
}

PasswordGeneratorCell* ProtectedPane::passwordStrip() const {
    return m_passwordStrip.data();
}

void ProtectedPane::showPinPad() {
    clear();
    auto* pad = new UnlockView(m_keychain, m_host);
    // A guarded pointer: if the pane is gone when the view calls back, nothing is emitted.
    const QPointer<ProtectedPane> self(this);
    pad->didUnlock = [self] {
        if (self) {
            Q_EMIT self->unlocked();
        }
    };
    pad->didResetPin = [self] {
        if (self) {
            Q_EMIT self->pinReset();
        }
    };
    m_pinPad = pad;
    pad->show();
}

void ProtectedPane::showPasswordStrip() {
    clear();
    auto* strip = new PasswordGeneratorCell(m_pasteboard, m_passwords, m_host);
    const QPointer<ProtectedPane> self(this);
    strip->didClickSave = [self](const QString& password) {
        if (self) {
            Q_EMIT self->passwordSaved(password);
        }
    };
    strip->didClickLock = [self] {
        if (self) {
            Q_EMIT self->lockRequested();
        }
    };
    m_passwordStrip = strip;
    strip->show();
}

void ProtectedPane::clear() {
    QWidget* shown[] = {m_pinPad.data(), m_passwordStrip.data()};
    for (QWidget* widget : shown) {
        if (widget != nullptr) {
            widget->hide();
            // Deferred deletion, since the widget may be inside the handler that led to this
            // clear.
            widget->deleteLater();
        }
    }
    m_pinPad = nullptr;
    m_passwordStrip = nullptr;
}

QRect ProtectedPane::layout(const QRect& listArea) {
    if (m_pinPad) {
        m_pinPad->setGeometry(listArea);
        // A zero-height rect at the top left: the list gets no room.
        return QRect(listArea.topLeft(), QSize(listArea.width(), 0));
    }
    if (m_passwordStrip) {
        // e.g. listArea (10, 20, 300, 400): the strip lands at (10, 370, 300, 50) and the list
        // keeps (10, 20, 300, 350). Below 50 px of height the list height is clamped to 0.
        const int listHeight = std::max(0, listArea.height() - PasswordStripHeight);
        m_passwordStrip->setGeometry(listArea.x(), listArea.y() + listArea.height() - PasswordStripHeight,
                                     listArea.width(), PasswordStripHeight);
        return QRect(listArea.x(), listArea.y(), listArea.width(), listHeight);
    }
    return listArea;
}

void ProtectedPane::handlePinInput(const QString& title) {
    if (m_pinPad) {
        m_pinPad->handleInput(title);
    }
}
