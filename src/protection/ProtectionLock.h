#pragma once

#include <QObject>

// Whether the protected entries are locked. Every launch starts locked; the PIN pad unlocks
// them and the lock button locks them again. The application owns the one lock and hands it
// to the popup, which outlives no launch but may be built many times.
class ProtectionLock final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool locked() const { return m_locked; }
    void setLocked(bool locked);

Q_SIGNALS:
    void lockedChanged(bool locked);

private:
    bool m_locked = true;
};
