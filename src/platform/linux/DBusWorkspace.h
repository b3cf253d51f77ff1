#pragma once

#include "platform/Workspace.h"

// Programs of the session are owners of well-known names on the D-Bus session bus;
// distributed notifications are D-Bus signals on the path and interface below, with the
// notification's object as their only (string) argument.
class DBusWorkspace final : public Workspace {
public:
    static constexpr const char* notificationPath = "/io/github/zeraz/Launcher";
    static constexpr const char* notificationInterface = "io.github.zeraz.Launcher";

    bool isApplicationRunning(const QString& bundleIdentifier) override;
    void postDistributedNotification(const QString& name, const QString& object) override;
};
