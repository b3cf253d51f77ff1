/*
 * Removes the key-up monitor, if one was set, when the recorder is destroyed.
 */
#include "paste/ShortcutRecorder.h"

ShortcutRecorder::~ShortcutRecorder() {
    if (m_keyUp) {
        m_monitor.removeMonitor(*m_keyUp);
        m_keyUp.reset();
    }
}
