#pragma once

#include <QString>

class KeychainWrapper;
class UnlockPresenterView;

// The PIN lock's state machine. It holds the digits typed so far, reads, writes and
// removes the stored PIN, and reports success to its view; what lies behind the lock is
// the view owner's business.
//
// The view owns its presenter, so the presenter never outlives the view it points to.
// After telling the view about an unlock or a reset it touches nothing, so the view's
// owner may replace the view from that notification.
class UnlockPresenter final {
public:
    // The key of the stored PIN.
    static inline const QString PinKey = QStringLiteral("kqlut-cqk");
    static inline const QString IncorrectPinMessage = QStringLiteral("Incorrect pin!");

    // Runs the start-up steps: empty entry, no error, and the mode that fits the store.
    UnlockPresenter(UnlockPresenterView* view, KeychainWrapper& keychain);
    UnlockPresenter(const UnlockPresenter&) = delete;
    UnlockPresenter& operator=(const UnlockPresenter&) = delete;
    ~UnlockPresenter();

    // One step: a digit "0"-"9", "clear", "<", "unlock", "set pin" or "reset pin".
    void handleInput(const QString& title);

    // How many digits are typed (the digits themselves never leave the presenter).
    qsizetype pinLength() const { return m_pin.size(); }

private:
    void clearPin();
    void refresh();
    bool storedPinMatches() const;
    void failAttempt();

    QString m_pin;
    UnlockPresenterView* m_view;
    KeychainWrapper& m_keychain;
};
