#pragma once

#include "platform/LoginItems.h"

#include <QSet>

// Login items held in memory, for unit tests. `setRefusing(true)` makes every request
// fail, as a login-item service that refuses would.
class InMemoryLoginItems final : public LoginItems {
public:
    bool setEnabled(const QString& identifier, bool enabled) override {
        ++m_requests;
        if (m_refusing) {
            return false;
        }
        if (enabled) {
            m_enabled.insert(identifier);
        } else {
            m_enabled.remove(identifier);
        }
        return true;
    }
    bool isEnabled(const QString& identifier) const override { return m_enabled.contains(identifier); }

    void setRefusing(bool refusing) { m_refusing = refusing; }
    int requests() const { return m_requests; }

private:
    QSet<QString> m_enabled;
    bool m_refusing = false;
    int m_requests = 0;
};
