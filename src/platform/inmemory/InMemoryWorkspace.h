/*
 * Workspace for tests: the running state is a set of identifiers that the test toggles. Each
 * posted notification is appended as a name and object pair in call order, so a test can check
 * what was announced and in which order.
 */
#pragma once

#include "platform/Workspace.h"

#include <QList>
#include <QPair>
#include <QSet>

// Running programs set by the test; posted notifications are recorded.
class InMemoryWorkspace final : public Workspace {
public:
    bool isApplicationRunning(const QString& bundleIdentifier) override {
        return m_running.contains(bundleIdentifier);
    }
    void postDistributedNotification(const QString& name, const QString& object) override {
        m_posted.append({name, object});
    }

    void setRunning(const QString& bundleIdentifier, bool running) {
        if (running) {
            m_running.insert(bundleIdentifier);
        } else {
            m_running.remove(bundleIdentifier);
        }
    }
    const QList<QPair<QString, QString>>& posted() const { return m_posted; }

private:
    QSet<QString> m_running;
    QList<QPair<QString, QString>> m_posted;
};
