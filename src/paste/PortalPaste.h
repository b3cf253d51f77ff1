#pragma once

#include "paste/PasteProtocol.h"
#include "shortcuts/Shortcut.h"

#include <QObject>
#include <QString>

class GlobalShortcuts;

// The show-history shortcut where applications cannot grab keys (Wayland): bound through
// the desktop's own global shortcuts, with the stored shortcut proposed as the trigger. The
// desktop has the last word on the trigger, and may ask the user once.
class PortalPaste final : public QObject, public PasteProtocol {
    Q_OBJECT
public:
    static constexpr const char* ShortcutId = "show-history";

    PortalPaste(GlobalShortcuts& shortcuts, const Shortcut& preferred, QObject* parent = nullptr);

    const std::function<void()>& onPaste() const override { return m_onPaste; }
    void setOnPaste(std::function<void()> onPaste) override { m_onPaste = std::move(onPaste); }

    // The trigger in the desktop shortcuts specification's form ("ALT+v", "LOGO+SHIFT+v");
    // empty for a key it has no name for.
    static QString triggerFor(const Shortcut& shortcut);

    bool isBound() const { return m_bound; }
    // What the desktop bound the shortcut to, as it describes it (may be empty).
    const QString& triggerDescription() const { return m_triggerDescription; }
    // Why the shortcut is not bound; empty while binding or once bound.
    const QString& unavailableReason() const { return m_unavailableReason; }

Q_SIGNALS:
    // The binding finished, one way or the other.
    void stateChanged();

private:
    std::function<void()> m_onPaste;
    bool m_bound = false;
    QString m_triggerDescription;
    QString m_unavailableReason;
};
