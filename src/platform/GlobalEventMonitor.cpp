/*
 * Keeps the process-wide monitor in a function-local static. shared() returns null until setShared
 * is called, and nothing here deletes the monitor.
 */
#include "platform/GlobalEventMonitor.h"

namespace {
GlobalEventMonitor*& sharedInstance() {
    static GlobalEventMonitor* instance = nullptr;
    return instance;
}
} // namespace

GlobalEventMonitor* GlobalEventMonitor::shared() {
    return sharedInstance();
}

void GlobalEventMonitor::setShared(GlobalEventMonitor* monitor) {
    sharedInstance() = monitor;
}
