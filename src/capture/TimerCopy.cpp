#include "capture/TimerCopy.h"

#include "capture/LastClipboardText.h"
#include "platform/Pasteboard.h"
#include "store/Utils.h"

#include <QTimer>

TimerCopy::TimerCopy(Pasteboard& pasteboard, const LastClipboardText& lastString, QObject* parent)
    : QObject(parent), m_pasteboard(pasteboard), m_lastString(lastString) {
    connect(&m_pasteboard, &Pasteboard::contentsChanged, this, &TimerCopy::timerReadyWithTimer);
}

void TimerCopy::setTimer(QTimer* timer) {
    if (timer != nullptr) {
        timer->setParent(this);
    }
    m_timer = timer;
}

void TimerCopy::stop() {
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
    }
    m_timer = nullptr;
}

void TimerCopy::timerReadyWithTimer() {
    if (!m_timer) {
        return; // stopped (a tick may still have been queued)
    }
    const std::optional<QString> text = m_pasteboard.plainText();
    if (!text) {
        return;
    }
    const std::optional<QString>& lastString = m_lastString.value();
    // Intake compares by canonical equivalence; so does the poll, or a text that differs
    // from lastString only in its normalisation would be reported on every tick.
    if (lastString && (*lastString == *text || isKnownEquivalent(*lastString, *text))) {
        return;
    }
    if (text->isEmpty()) {
        return;
    }
    notifyCopy();
}

// Normalising two long texts on every tick would be costly: remember the last pair found
// equivalent (the clipboard's cached text and lastString are shared, not copied, between ticks).
bool TimerCopy::isKnownEquivalent(const QString& lastString, const QString& text) {
    if (lastString.constData() == m_equivalentLast.constData() &&
        lastString.size() == m_equivalentLast.size() && text.constData() == m_equivalentText.constData() &&
        text.size() == m_equivalentText.size()) {
        return true;
    }
    if (!Utils::canonicallyEqual(lastString, text)) {
        return false;
    }
    m_equivalentLast = lastString;
    m_equivalentText = text;
    return true;
}
