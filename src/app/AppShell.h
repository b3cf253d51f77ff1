#pragma once

#include <QString>

#include <optional>

// What the rest of zeraz may ask of the application object: the few shared fields and the
// shell operations that views, presenters and the settings screen call. The application
// object registers itself at start-up; unit tests register a fake.
class AppShell {
public:
    virtual ~AppShell() = default;

    static AppShell* shared() { return slot(); }
    static void setShared(AppShell* shell) { slot() = shell; }

    // The last clipboard text taken in or put back; first line of duplicate suppression.
    virtual std::optional<QString> lastString() const = 0;
    virtual void setLastString(const std::optional<QString>& text) = 0;

    // True while protected entries are locked; every launch starts locked.
    virtual bool isProtected() const = 0;
    virtual void setIsProtected(bool isProtected) = 0;

    // Whether outside clicks, the tray menu or showing the popup may close the settings window.
    virtual bool canCloseSettings() const = 0;
    virtual void setCanCloseSettings(bool canClose) = 0;

    virtual void showClipboards() = 0;
    virtual void hideClipboards() = 0;
    virtual void showSettings() = 0;
    virtual void dismissWindows() = 0;

    virtual void setupCopy() = 0;
    virtual void setupPaste() = 0;

    virtual void syncWithCloud() = 0;
    virtual void syncSnippetsIfNeeded() = 0;
    // The cloud account (server, user, password) changed: rebuild the cloud connection.
    virtual void reconfigureCloud() = 0;

private:
    static AppShell*& slot() {
        static AppShell* instance = nullptr;
        return instance;
    }
};
