/*
 * Holds one process-wide SessionEvents pointer, null until setShared stores one; it is never
 * deleted here.
 */
#include "platform/SessionEvents.h"

namespace {
SessionEvents*& sharedInstance() {
    static SessionEvents* instance = nullptr;
    return instance;
}
} // namespace

SessionEvents* SessionEvents::shared() {
    return sharedInstance();
}

void SessionEvents::setShared(SessionEvents* events) {
    // Replaces any earlier pointer without deleting it, and passing nullptr clears it.
    sharedInstance() = events;
}
