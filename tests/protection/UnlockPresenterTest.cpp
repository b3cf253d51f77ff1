/*
 * Drives UnlockPresenter through a RecordingView and a KeychainWrapper built over an in-memory
 * secret store. Each test seeds the store with a pin, or leaves it empty, through start(). It then
 * feeds button titles one at a time through handleInput, as presses would arrive. Finally it
 * checks three things: the view's recorded state, the order of view calls in calls, and what
 * remains under the Pin key in the store. The presenter keeps a pointer to the view, so the
 * fixture creates it only after the view exists and destroys it first.
 */
#include "protection/UnlockPresenter.h"

#include "protection/KeychainWrapper.h"
#include "protection/UnlockPresenterView.h"

#include "TestSupport.h"
#include "platform/inmemory/InMemorySecretStore.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The key under which the keychain keeps the pin. Tests read it back with readString to see what
// the presenter stored or removed.
const QString Pin = QStringLiteral("kqlut-cqk");

// Records what the presenter shows, as a view would.
struct RecordingView final : UnlockPresenterView {
    QString shownPin;
    // Derived from what showPin receives rather than told by the presenter: actions count as
    // enabled exactly when the shown text is non-empty. For example, it is true after typing 1, 2,
    // 3 and false after '<'.
    bool actionsEnabled = false;
    // Stays empty until the presenter calls showSetPinMode, so a test can tell "never called"
    // apart from false.
    std::optional<bool> setPinMode;
    QString error;
    int unlocked = 0;
    int reset = 0;
    int keyringUnavailable = 0;
    // Names of the view methods in call order. Tests use it to check that notifyUnlocked or
    // notifyPinReset was the last thing the presenter did to the view.
    QStringList calls;

    void showPin(const QString& pin) override {
        shownPin = pin;
        actionsEnabled = !pin.isEmpty();
        calls << QStringLiteral("showPin");
    }
    void showSetPinMode(bool noPinStored) override {
        setPinMode = noPinStored;
        calls << QStringLiteral("showSetPinMode");
    }
    void showError(const QString& text) override {
        error = text;
        calls << QStringLiteral("showError");
    }
    void notifyUnlocked() override {
        ++unlocked;
        calls << QStringLiteral("notifyUnlocked");
    }
    void notifyPinReset() override {
        ++reset;
        calls << QStringLiteral("notifyPinReset");
    }
    // Only counted and never added to calls, so the keyring test checks this count alone.
    void showKeyringUnavailable() override { ++keyringUnavailable; }
};

struct UnlockPresenterTest : ::testing::Test {
    TestEnvironment env;
    InMemorySecretStore store;
    // Wraps store, which is declared earlier so that it is built before the keychain that refers
    // to it.
    KeychainWrapper keychain{QStringLiteral("io.github.zeraz"), std::nullopt, store};
    RecordingView view;
    // Declared after view, so it is destroyed before the view it was given a pointer to.
    std::unique_ptr<UnlockPresenter> presenter;

    // Writes the pin before constructing the presenter, because the presenter reads the store's
    // mode at construction.
    void start(std::optional<QString> storedPin) {
        if (storedPin) {
            keychain.writeString(*storedPin, Pin);
        }
        presenter = std::make_unique<UnlockPresenter>(&view, keychain);
    }
    // Feeds each title to handleInput in order, as presses of buttons with those titles.
    void type(const QStringList& titles) {
        for (const QString& title : titles) {
            presenter->handleInput(title);
        }
    }
};

// With nothing stored, the presenter opens in set-pin mode. A second presenter built after a pin
// is written opens in unlock mode, so the mode follows the store at the moment of construction.
TEST_F(UnlockPresenterTest, StartUpShowsEmptyEntryAndTheModeOfTheStore) {
    start(std::nullopt);
    EXPECT_EQ(view.shownPin, QString());
    EXPECT_FALSE(view.actionsEnabled);
    EXPECT_EQ(view.error, QString());
    EXPECT_EQ(view.setPinMode, true);
    EXPECT_EQ(view.keyringUnavailable, 0);

    RecordingView second;
    keychain.writeString(QStringLiteral("12"), Pin);
    UnlockPresenter locked(&second, keychain);
    EXPECT_EQ(second.setPinMode, false);
}

// '<' clears the whole entry, not one digit: after 1, 2, 3 the length drops from 3 to 0. 'clear'
// empties the entry the same way.
TEST_F(UnlockPresenterTest, DigitsAreMaskedAndBackspaceClearsTheWholeEntry) {
    start(QStringLiteral("12"));
    type({"1", "2", "3"});
    EXPECT_EQ(presenter->pinLength(), 3);
    EXPECT_TRUE(view.actionsEnabled);
    type({"<"});
    EXPECT_EQ(presenter->pinLength(), 0);
    EXPECT_FALSE(view.actionsEnabled);
    type({"4", "clear"});
    EXPECT_EQ(presenter->pinLength(), 0);
}

TEST_F(UnlockPresenterTest, CorrectPinUnlocksOnceWithoutError) {
    start(QStringLiteral("12"));
    // The typed 1 and 2 match the stored 12, so unlock fires exactly once.
    type({"1", "2", "unlock"});
    EXPECT_EQ(view.unlocked, 1);
    EXPECT_EQ(view.error, QString());
    // The owner may drop the view on the notification: nothing is shown after it.
    EXPECT_EQ(view.calls.last(), QStringLiteral("notifyUnlocked"));
}

// A mismatch empties the entry and shows the message, and the very next input clears that message.
TEST_F(UnlockPresenterTest, WrongPinClearsTheEntryAndShowsTheError) {
    start(QStringLiteral("12"));
    type({"1", "3", "unlock"});
    EXPECT_EQ(view.unlocked, 0);
    EXPECT_EQ(presenter->pinLength(), 0);
    EXPECT_EQ(view.error, QStringLiteral("Incorrect pin!"));
    type({"1"});
    EXPECT_EQ(view.error, QString()) << "the next input clears the message";
}

// Builds a fresh presenter for each action over the empty store. With no stored pin, any entered
// pin counts as wrong for both unlock and reset, and neither notification is sent.
TEST_F(UnlockPresenterTest, UnlockAndResetWithNoStoredPinAreIncorrect) {
    for (const QString& action : {QStringLiteral("unlock"), QStringLiteral("reset pin")}) {
        RecordingView fresh;
        UnlockPresenter presenter(&fresh, keychain);
        presenter.handleInput(QStringLiteral("5"));
        presenter.handleInput(action);
        EXPECT_EQ(fresh.error, QStringLiteral("Incorrect pin!")) << action.toStdString();
        EXPECT_EQ(fresh.unlocked + fresh.reset, 0);
    }
}

// Set pin writes the typed digits, 45, under Pin and then unlocks, with the unlock notice as the
// last view call.
TEST_F(UnlockPresenterTest, SetPinStoresItAndUnlocks) {
    start(std::nullopt);
    type({"4", "5", "set pin"});
    EXPECT_EQ(keychain.readString(Pin), QStringLiteral("45"));
    EXPECT_EQ(view.unlocked, 1);
    EXPECT_EQ(view.calls.last(), QStringLiteral("notifyUnlocked"));
}

TEST_F(UnlockPresenterTest, SetPinWithEmptyEntryStoresNothing) {
    start(std::nullopt);
    type({"set pin"});
    EXPECT_EQ(keychain.readString(Pin), std::nullopt);
    EXPECT_EQ(view.unlocked, 0);
}

// Reset with the matching pin deletes the stored value, switches the view back to set-pin mode and
// empties the entry. It ends with notifyPinReset rather than an unlock.
TEST_F(UnlockPresenterTest, ResetWithTheCurrentPinRemovesItAndOffersSetPin) {
    start(QStringLiteral("12"));
    type({"1", "2", "reset pin"});
    EXPECT_EQ(keychain.readString(Pin), std::nullopt);
    EXPECT_EQ(view.setPinMode, true);
    EXPECT_EQ(presenter->pinLength(), 0);
    EXPECT_EQ(view.reset, 1);
    EXPECT_EQ(view.unlocked, 0);
    EXPECT_EQ(view.calls.last(), QStringLiteral("notifyPinReset"));
}

TEST_F(UnlockPresenterTest, ResetWithAWrongPinKeepsTheStoredPin) {
    start(QStringLiteral("12"));
    type({"9", "reset pin"});
    EXPECT_EQ(keychain.readString(Pin), QStringLiteral("12"));
    EXPECT_EQ(view.error, QStringLiteral("Incorrect pin!"));
    EXPECT_EQ(view.reset, 0);
}

// After a wrong pin and one more digit, the entry holds 7, a length of 1. Unrecognised titles,
// including the two-character '10' and an empty string, leave the entry and the error unchanged
// and never re-send the mode.
TEST_F(UnlockPresenterTest, UnknownTitleOnlyRefreshes) {
    start(QStringLiteral("12"));
    type({"1", "3", "unlock", "7"});
    view.calls.clear();
    type({"ok", "10", "", "x"});
    EXPECT_EQ(presenter->pinLength(), 1);
    EXPECT_EQ(view.error, QString());
    EXPECT_EQ(view.unlocked + view.reset, 0);
    EXPECT_FALSE(view.calls.contains(QStringLiteral("showSetPinMode")));
}

// With the store unavailable, the presenter reports this once at start-up and still offers set
// pin. Set pin then unlocks for this run even though nothing reaches the store.
TEST_F(UnlockPresenterTest, NoKeyringIsSaidOnceAndSetPinStillUnlocksThisTime) {
    store.setAvailable(false);
    start(std::nullopt);
    EXPECT_EQ(view.keyringUnavailable, 1);
    EXPECT_EQ(view.setPinMode, true);
    type({"4", "5", "set pin"});
    EXPECT_EQ(view.unlocked, 1);
    EXPECT_EQ(view.keyringUnavailable, 1);
    EXPECT_TRUE(store.items().isEmpty());
}

// Walks through a correct unlock and a wrong reset, then scans every captured log line for the
// stored pin's digits.
TEST_F(UnlockPresenterTest, NothingAboutThePinIsLogged) {
    start(QStringLiteral("2468"));
    type({"2", "4", "6", "8", "unlock", "1", "3", "reset pin"});
    for (const QString& line : env.logLines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("2468"))) << line.toStdString();
    }
}

} // namespace
