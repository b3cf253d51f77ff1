/*
 * Drives the PIN pad. Typed digits accumulate in m_pin, and commands compare, store or remove the
 * PIN through the keychain. Each path ends by pushing the entry and the error line to the view.
 * Copies of the stored PIN are zero-filled after use.
 */
#include "protection/UnlockPresenter.h"

#include "protection/KeychainWrapper.h"
#include "protection/UnlockPresenterView.h"

namespace {
bool isDigitTitle(const QString& title) {
    // Exactly one ASCII digit: "12" or "x" is not a digit title.
    return title.size() == 1 && title.at(0) >= QLatin1Char('0') && title.at(0) <= QLatin1Char('9');
}
} // namespace

UnlockPresenter::UnlockPresenter(UnlockPresenterView* view, KeychainWrapper& keychain)
    : m_view(view), m_keychain(keychain) {
    m_view->showError(QString());
    m_view->showPin(m_pin);
    if (!m_keychain.isAvailable()) {
        m_view->showKeyringUnavailable();
    }
    std::optional<QString> stored = m_keychain.readString(PinKey);
    // Set-pin mode whenever no PIN can be read, including when the store is unreachable.
    m_view->showSetPinMode(!stored.has_value());
    if (stored) {
        stored->fill(QLatin1Char('\0'));
    }
}

UnlockPresenter::~UnlockPresenter() {
    clearPin();
}

void UnlockPresenter::clearPin() {
    m_pin.fill(QLatin1Char('\0'));
    m_pin.clear();
}

void UnlockPresenter::refresh() {
    m_view->showPin(m_pin);
    m_view->showError(QString());
}

bool UnlockPresenter::storedPinMatches() const {
    std::optional<QString> stored = m_keychain.readString(PinKey);
    // A missing stored PIN, or one that cannot be decoded, never matches.
    const bool matches = stored.has_value() && *stored == m_pin;
    if (stored) {
        stored->fill(QLatin1Char('\0'));
    }
    return matches;
}

// Wipes the entry, so the next attempt starts from nothing.
void UnlockPresenter::failAttempt() {
    clearPin();
    m_view->showPin(m_pin);
    m_view->showError(IncorrectPinMessage);
}

void UnlockPresenter::handleInput(const QString& title) {
    if (isDigitTitle(title)) {
        m_pin.append(title);
    } else if (title == QLatin1String("clear") || title == QLatin1String("<")) {
        clearPin();
    } else if (title == QLatin1String("unlock")) {
        if (!storedPinMatches()) {
            failAttempt();
            return;
        }
        // The view is refreshed before the notification: its owner may drop the view then.
        refresh();
        m_view->notifyUnlocked();
        return;
    } else if (title == QLatin1String("set pin")) {
        // A PIN has at least one digit; the button is disabled while the entry is empty,
        // and a title sent without it must not store an empty PIN.
        if (m_pin.isEmpty()) {
            refresh();
            return;
        }
        m_keychain.writeString(m_pin, PinKey);
        refresh();
        m_view->notifyUnlocked();
        return;
    } else if (title == QLatin1String("reset pin")) {
        if (!storedPinMatches()) {
            failAttempt();
            return;
        }
        // The mode after the reset follows what the store then reports, so an item that is still
        // readable keeps unlock mode.
        m_keychain.removeItem(PinKey);
        clearPin();
        m_view->showPin(m_pin);
        std::optional<QString> stored = m_keychain.readString(PinKey);
        m_view->showSetPinMode(!stored.has_value());
        if (stored) {
            stored->fill(QLatin1Char('\0'));
        }
        refresh();
        m_view->notifyPinReset();
        return;
    }
    // Digits, clearing and unknown titles all end here, which also clears any error line.
    refresh();
}
