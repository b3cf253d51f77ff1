#include "paste/ShortcutRecorder.h"

ShortcutRecorder::~ShortcutRecorder() {
    if (m_keyUp) {
        if (GlobalEventMonitor* monitor = GlobalEventMonitor::shared()) {
            monitor->removeMonitor(*m_keyUp);
        }
        m_keyUp.reset();
    }
}
