/*
 * Emits lockedChanged only when the state actually flips; repeated calls are silent.
 */
#include "protection/ProtectionLock.h"

void ProtectionLock::setLocked(bool locked) {
    if (m_locked == locked) {
        return;
    }
    m_locked = locked;
    Q_EMIT lockedChanged(locked);
}
