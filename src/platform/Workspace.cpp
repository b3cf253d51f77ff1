/*
 * Holds one process-wide Workspace pointer, null until setShared stores one; it is never deleted
 * here.
 */
#include "platform/Workspace.h"

namespace {
Workspace*& sharedInstance() {
    static Workspace* instance = nullptr;
    return instance;
}
} // namespace

Workspace* Workspace::shared() {
    return sharedInstance();
}

void Workspace::setShared(Workspace* workspace) {
    sharedInstance() = workspace;
}
