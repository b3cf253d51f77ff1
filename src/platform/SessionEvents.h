#pragma once

#include <QObject>

// The screens going to sleep and waking up (suspend, screen saver / lock). Each signal is
// sent once per transition, however many sources report it.
class SessionEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void screensDidSleep();
    void screensDidWake();
};
