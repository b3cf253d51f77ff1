#pragma once

#include "capture/CopyProtocol.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class LastClipboardText;
class Pasteboard;

// Polls the clipboard on each tick of a repeating timer and reports a copy when it holds
// a non-empty text that differs from the last text taken in. The owner schedules the
// timer (1.0 s), connects it to timerReadyWithTimer and hands it over with setTimer.
//
// The same check also runs at once whenever the clipboard has read new contents of
// another program, so that a copy is taken in without waiting for the next tick.
class TimerCopy final : public QObject, public CopyProtocol {
    Q_OBJECT
public:
    // The pasteboard must outlive the detector.
    TimerCopy(Pasteboard& pasteboard, const LastClipboardText& lastString, QObject* parent = nullptr);

    QTimer* timer() const { return m_timer; }
    // Takes ownership of the timer; stop() stops and releases it.
    void setTimer(QTimer* timer);

    void stop() override;

public Q_SLOTS:
    void timerReadyWithTimer();

private:
    bool isKnownEquivalent(const QString& lastString, const QString& text);

    QPointer<QTimer> m_timer;
    Pasteboard& m_pasteboard;
    const LastClipboardText& m_lastString;
    QString m_equivalentLast;
    QString m_equivalentText;
};
