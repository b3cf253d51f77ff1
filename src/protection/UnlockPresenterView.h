#pragma once

#include <QString>

// What the PIN lock's presenter asks of its view.
class UnlockPresenterView {
public:
    virtual ~UnlockPresenterView() = default;

    // Shows the typed PIN masked (one bullet per digit); the action buttons are enabled
    // exactly when it is not empty.
    virtual void showPin(const QString& pin) = 0;
    // No PIN stored: only "set pin" is offered. Otherwise "unlock" and "reset pin".
    virtual void showSetPinMode(bool noPinStored) = 0;
    // Sets the error line; an empty text clears it.
    virtual void showError(const QString& text) = 0;
    virtual void notifyUnlocked() = 0;
    virtual void notifyPinReset() = 0;
    // No secret store can be reached: a PIN set now will not be kept.
    virtual void showKeyringUnavailable() = 0;
};
