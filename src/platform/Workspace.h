#pragma once

#include <QString>

// Other programs of the user's session, found by their identifier, and the notifications
// posted to them (on Linux: owners of well-known names on the D-Bus session bus, and
// D-Bus signals).
class Workspace {
public:
    virtual ~Workspace() = default;

    // True when a program that identifies itself as `bundleIdentifier` is running.
    virtual bool isApplicationRunning(const QString& bundleIdentifier) = 0;
    // Posts the notification `name` with `object` as its only content, delivered at once.
    virtual void postDistributedNotification(const QString& name, const QString& object) = 0;
};
