#pragma once

#include "preferences/VLPreferences.h"

#include <QObject>

// Whether copies are recorded at all. Paused, no copy detector runs, so no copy reaches the
// intake; the state is kept in the app status, so a pause lasts across restarts until it is
// resumed. Whoever owns the detectors follows `pausedChanged`.
class RecordingPause final : public QObject {
    Q_OBJECT
public:
    explicit RecordingPause(AppStatusStore& appStatus, QObject* parent = nullptr);

    bool isPaused() const;
    // Stores the state; emits pausedChanged only when it changes.
    void setPaused(bool paused);

Q_SIGNALS:
    void pausedChanged(bool paused);

private:
    AppStatusStore& m_appStatus;
};
