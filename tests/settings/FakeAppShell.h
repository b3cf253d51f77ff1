/*
 * Implements AppShell by appending the name of each requested operation to calls, so tests can
 * check what was asked and in what order. Construction registers the object as the shared AppShell
 * and destruction clears that registration. So one instance at a time is expected, and it has to
 * outlive every user of the shared shell. It always reports itself as protected and ignores
 * setIsProtected.
 */
#pragma once

#include "app/AppShell.h"

#include <QStringList>

// Records the shell operations the settings screen calls.
class FakeAppShell final : public AppShell {
public:
    FakeAppShell() { AppShell::setShared(this); }
    ~FakeAppShell() override { AppShell::setShared(nullptr); }

    std::optional<QString> lastString() const override { return m_lastString; }
    void setLastString(const std::optional<QString>& text) override { m_lastString = text; }
    bool isProtected() const override { return true; }
    void setIsProtected(bool) override {}
    bool canCloseSettings() const override { return m_canCloseSettings; }
    // Logs the new value together with the other calls, so a test can see closing being blocked
    // and later allowed in sequence with setupCopy.
    void setCanCloseSettings(bool canClose) override {
        m_canCloseSettings = canClose;
        calls << (canClose ? QStringLiteral("canCloseSettings=true")
                           : QStringLiteral("canCloseSettings=false"));
    }
    void showClipboards() override { calls << QStringLiteral("showClipboards"); }
    void hideClipboards() override { calls << QStringLiteral("hideClipboards"); }
    void showSettings() override { calls << QStringLiteral("showSettings"); }
    void dismissWindows() override { calls << QStringLiteral("dismissWindows"); }
    void setupCopy() override { calls << QStringLiteral("setupCopy"); }
    void setupPaste() override { calls << QStringLiteral("setupPaste"); }
    void syncWithCloud() override { calls << QStringLiteral("syncWithCloud"); }
    void syncSnippetsIfNeeded() override { calls << QStringLiteral("syncSnippetsIfNeeded"); }
    void reconfigureCloud() override { calls << QStringLiteral("reconfigureCloud"); }

    QStringList calls;

private:
    std::optional<QString> m_lastString;
    bool m_canCloseSettings = true;
};
