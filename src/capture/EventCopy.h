#pragma once

#include "capture/CopyProtocol.h"
#include "platform/GlobalEventMonitor.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <optional>

class Pasteboard;

// Watches the copy and cut keystrokes typed in other applications: a key released after
// a key-down with only the left Command modifier (left Control on Linux) held, whose
// characters without modifiers are "c" or "x", reports a copy.
//
// The program that was copied from may take the clipboard a moment after the key, and the
// clipboard's new contents are read after that: when the clipboard reports new contents
// within a second of a copy keystroke, the copy is reported again (intake takes in only
// what is new).
class EventCopy final : public QObject, public CopyProtocol {
    Q_OBJECT
public:
    // Installs the key-down and key-up monitors at once; follows the pasteboard's contents
    // (both must outlive the detector).
    EventCopy(GlobalEventMonitor& monitor, Pasteboard& pasteboard, QObject* parent = nullptr);

    bool cmdKeyIsDown() const { return m_cmdKeyIsDown; }
    std::optional<GlobalMonitorToken> keyUp() const { return m_keyUp; }
    std::optional<GlobalMonitorToken> keyDown() const { return m_keyDown; }

    void stop() override;

private:
    void handleKeyDown(const GlobalEvent& event);
    void handleKeyUp(const GlobalEvent& event);
    void handleContentsChanged();

    bool m_cmdKeyIsDown = false;
    std::optional<GlobalMonitorToken> m_keyUp;
    std::optional<GlobalMonitorToken> m_keyDown;
    GlobalEventMonitor& m_monitor;
    QPointer<Pasteboard> m_pasteboard;
    // Runs from a copy keystroke until the clipboard's contents after it arrived.
    QElapsedTimer m_sinceCopyKey;
};
