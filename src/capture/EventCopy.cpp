#include "capture/EventCopy.h"

#include "platform/Pasteboard.h"

namespace {
// How long after a copy keystroke new clipboard contents still count as its result.
constexpr qint64 kCopyResultWindowMs = 1000;
} // namespace

EventCopy::EventCopy(GlobalEventMonitor& monitor, Pasteboard& pasteboard, QObject* parent)
    : QObject(parent), m_monitor(monitor), m_pasteboard(&pasteboard) {
    connect(m_pasteboard, &Pasteboard::contentsChanged, this, &EventCopy::handleContentsChanged);
    // The monitors hold the detector weakly: once it is gone they do nothing.
    const QPointer<EventCopy> weakSelf(this);
    m_keyUp = m_monitor.addGlobalMonitor(GlobalEventType::KeyUp, [weakSelf](const GlobalEvent& event) {
        if (weakSelf) {
            weakSelf->handleKeyUp(event);
        }
    });
    m_keyDown = m_monitor.addGlobalMonitor(GlobalEventType::KeyDown, [weakSelf](const GlobalEvent& event) {
        if (weakSelf) {
            weakSelf->handleKeyDown(event);
        }
    });
}

// Removes each monitor that was installed, also when the platform refused the other one:
// a monitor left behind would keep the system-wide key feed open for nothing.
void EventCopy::stop() {
    m_sinceCopyKey.invalidate();
    if (m_pasteboard) {
        disconnect(m_pasteboard, nullptr, this, nullptr);
    }
    for (std::optional<GlobalMonitorToken>* token : {&m_keyUp, &m_keyDown}) {
        if (*token) {
            m_monitor.removeMonitor(**token);
            token->reset();
        }
    }
}

void EventCopy::handleKeyDown(const GlobalEvent& event) {
    if (event.modifierFlags == ModifierFlags::leftCommandOnly) {
        m_cmdKeyIsDown = true;
    }
}

void EventCopy::handleKeyUp(const GlobalEvent& event) {
    if (m_cmdKeyIsDown) {
        const QString& characters = event.charactersIgnoringModifiers;
        if (characters == QLatin1String("c") || characters == QLatin1String("x")) {
            m_sinceCopyKey.start();
            notifyCopy();
        }
    }
    m_cmdKeyIsDown = false;
}

void EventCopy::handleContentsChanged() {
    if (!m_sinceCopyKey.isValid() || m_sinceCopyKey.hasExpired(kCopyResultWindowMs)) {
        return;
    }
    m_sinceCopyKey.invalidate();
    notifyCopy();
}
