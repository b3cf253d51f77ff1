/*
 * Keeps the process-wide hotkey service in a function-local static. shared() returns null until
 * setShared; the pointer is never deleted here.
 */
#include "platform/HotKeyService.h"

namespace {
HotKeyService*& sharedInstance() {
    static HotKeyService* instance = nullptr;
    return instance;
}
} // namespace

HotKeyService* HotKeyService::shared() {
    return sharedInstance();
}

void HotKeyService::setShared(HotKeyService* service) {
    sharedInstance() = service;
}
