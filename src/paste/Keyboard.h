#pragma once

#include "paste/Key.h"
#include "shortcuts/Shortcut.h"

#include <QList>
#include <QObject>

#include <functional>
#include <optional>

class ShortcutMonitor;

// The navigation keys of the open history list, taken as global hotkeys for as long as
// this object exists: arrows, Return and Escape, and, when asked (the process may watch other
// applications' keys), the digits. Each press becomes a `Key` for `onKeyPressed`. Without a
// monitor nothing is taken.
class Keyboard final : public QObject {
    Q_OBJECT
public:
    Keyboard(ShortcutMonitor* monitor, bool takeDigits);
    ~Keyboard() override;

    const std::function<void(const Key&)>& onKeyPressed() const { return m_onKeyPressed; }
    void setOnKeyPressed(std::function<void(const Key&)> onKeyPressed) {
        m_onKeyPressed = std::move(onKeyPressed);
    }

    const std::optional<Shortcut>& left() const { return m_left; }
    const std::optional<Shortcut>& right() const { return m_right; }
    const std::optional<Shortcut>& up() const { return m_up; }
    const std::optional<Shortcut>& down() const { return m_down; }
    const std::optional<Shortcut>& enter() const { return m_enter; }
    const std::optional<Shortcut>& escape() const { return m_escape; }
    // The digit shortcuts in registration order; absent when digits are not taken.
    const std::optional<QList<Shortcut>>& numbers() const { return m_numbers; }

private:
    Shortcut registerKey(quint64 keyCode, const Key& key);

    ShortcutMonitor* m_monitor;
    std::function<void(const Key&)> m_onKeyPressed;
    std::optional<Shortcut> m_left;
    std::optional<Shortcut> m_right;
    std::optional<Shortcut> m_up;
    std::optional<Shortcut> m_down;
    std::optional<Shortcut> m_enter;
    std::optional<Shortcut> m_escape;
    std::optional<QList<Shortcut>> m_numbers;
};
