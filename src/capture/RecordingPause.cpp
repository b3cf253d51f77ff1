/*
 * Keeps the recording pause in the app status store, reading it back on every query, and logs and
 * signals only an actual change of state.
 */
#include "capture/RecordingPause.h"

#include "platform/Log.h"

RecordingPause::RecordingPause(AppStatusStore& appStatus, QObject* parent)
    : QObject(parent), m_appStatus(appStatus) {}

bool RecordingPause::isPaused() const {
    return m_appStatus.getBool(AppStatus::recordingPaused);
}

void RecordingPause::setPaused(bool paused) {
    if (paused == isPaused()) {
        return;
    }
    m_appStatus.setValue(paused, AppStatus::recordingPaused);
    Log::print(paused ? QStringLiteral("Recording paused") : QStringLiteral("Recording resumed"));
    Q_EMIT pausedChanged(paused);
}
