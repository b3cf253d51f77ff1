#pragma once

#include "paste/PasteProtocol.h"
#include "shortcuts/Shortcut.h"

#include <QObject>

#include <optional>

class ShortcutMonitor;
class UserDefaults;

// The show-history shortcut as a paste trigger. It registers the stored shortcut with the
// monitor when it is created and unregisters it when it is destroyed. A shortcut the desktop
// refuses (another application owns it) simply never fires, nor does any without a monitor.
class ShortcutPaste final : public QObject, public PasteProtocol {
    Q_OBJECT
public:
    explicit ShortcutPaste(ShortcutMonitor* monitor);
    ~ShortcutPaste() override;

    const std::function<void()>& onPaste() const override { return m_onPaste; }
    void setOnPaste(std::function<void()> onPaste) override { m_onPaste = std::move(onPaste); }

    const std::optional<Shortcut>& shortcut() const { return m_shortcut; }

    // The stored show-history shortcut; values outside the data model (negative, huge)
    // give the default Option+V, and the log says so once.
    static Shortcut storedShortcut(UserDefaults& defaults);

private:
    ShortcutMonitor* m_monitor;
    std::optional<Shortcut> m_shortcut;
    std::function<void()> m_onPaste;
};
