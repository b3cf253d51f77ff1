#pragma once

#include "protection/UnlockPresenterView.h"

#include <QWidget>

#include <functional>
#include <memory>

class KeychainWrapper;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class UnlockPresenter;

namespace Ui {
class UnlockView;
}

// The PIN pad shown in place of the protected entries while they are locked. Every button
// of UnlockView.ui sends handleDigitButton, and its title is the command for the presenter.
//
// Embedding: create it, set didUnlock / didResetPin, add it where the list would be.
// Keys typed while the list has the keyboard go in through handleDigit / handleEnter.
// didUnlock and didResetPin are called from the event loop just after the input that
// caused them (never while a button of this view is still handling its click), so the
// callback may delete or replace this view right away.
class UnlockView final : public QWidget, public UnlockPresenterView {
    Q_OBJECT
public:
    // The presenter is created here, so the start-up steps (reading the stored PIN) run at once.
    explicit UnlockView(KeychainWrapper& keychain, QWidget* parent = nullptr);
    ~UnlockView() override;

    std::function<void()> didUnlock;
    std::function<void()> didResetPin;

    // A digit typed on the keyboard (0 to 9; anything else is ignored).
    void handleDigit(int digit);
    // Return or Enter typed on the keyboard: submits the PIN as "unlock".
    void handleEnter();
    // Any pad command: "0"-"9", "clear", "<", "unlock", "set pin", "reset pin".
    void handleInput(const QString& title);
    void handleDigitButton(QAbstractButton* button);

    UnlockPresenter* presenter() const { return m_presenter.get(); }

    QLineEdit* pinTextField() const;
    QLabel* errorTextField() const;
    QPushButton* butSet() const;
    QPushButton* butUnlock() const;
    QPushButton* butReset() const;
    QLabel* resetTextField() const;
    QLabel* keyringTextField() const;
    // The pad button with this title, or null.
    QPushButton* button(const QString& title) const;

    // UnlockPresenterView
    void showPin(const QString& pin) override;
    void showSetPinMode(bool noPinStored) override;
    void showError(const QString& text) override;
    void notifyUnlocked() override;
    void notifyPinReset() override;
    void showKeyringUnavailable() override;

public Q_SLOTS:
    // Sent by every button of the pad.
    void handleDigitButton();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyStyle();

    std::unique_ptr<Ui::UnlockView> m_ui;
    std::unique_ptr<UnlockPresenter> m_presenter;
};
