#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class KeychainWrapper;
class PasswordGeneratorCell;
class PasswordSuggestion;
class Pasteboard;
class QWidget;
class UnlockView;

// The protected category's part of the history popup: the PIN pad in place of the list
// while the entries are locked, or the password strip under the list while they are open.
// Shows at most one of them, in the host widget it was given, and reports what the user
// did with them; whoever owns the lock state acts on the reports.
class ProtectedPane final : public QObject {
    Q_OBJECT
public:
    static constexpr int PasswordStripHeight = 50;

    // The PIN lives in `keychain`; generated passwords go onto `pasteboard`. `passwords` null:
    // the platform suggests none, the generator's fallback makes them.
    ProtectedPane(QWidget* host, KeychainWrapper& keychain, Pasteboard& pasteboard, PasswordSuggestion* passwords);
    ~ProtectedPane() override;

    UnlockView* pinPad() const;
    PasswordGeneratorCell* passwordStrip() const;

    // Each call starts from a fresh view, so a new PIN pad begins with an empty entry.
    void showPinPad();
    void showPasswordStrip();
    // Removes whichever is shown (later: it may be delivering the click that led here).
    void clear();

    // Places what is shown in `listArea`, the room of the list: the PIN pad covers it, the
    // strip takes its bottom. Returns what is left for the list.
    QRect layout(const QRect& listArea);

    // A PIN pad command typed on the keyboard ("0" to "9", "unlock"); ignored without a pad.
    void handlePinInput(const QString& title);

Q_SIGNALS:
    // The right PIN was typed, or a new PIN was set.
    void unlocked();
    // The stored PIN was removed.
    void pinReset();
    // The strip's lock button.
    void lockRequested();
    // A generated password to keep as a protected entry.
    void passwordSaved(const QString& password);

private:
    QPointer<QWidget> m_host;
    KeychainWrapper& m_keychain;
    Pasteboard& m_pasteboard;
    PasswordSuggestion* m_passwords;
    QPointer<UnlockView> m_pinPad;
    QPointer<PasswordGeneratorCell> m_passwordStrip;
};
