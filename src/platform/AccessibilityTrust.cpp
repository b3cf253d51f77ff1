/*
 * Holds one process-wide AccessibilityTrust pointer in a function-local static. It is null until
 * setShared stores one, and it is never deleted here, so the caller keeps the object alive.
 */
#include "platform/AccessibilityTrust.h"

namespace {
AccessibilityTrust*& sharedInstance() {
    static AccessibilityTrust* instance = nullptr;
    return instance;
}
} // namespace

AccessibilityTrust* AccessibilityTrust::shared() {
    return sharedInstance();
}

void AccessibilityTrust::setShared(AccessibilityTrust* trust) {
    sharedInstance() = trust;
}
