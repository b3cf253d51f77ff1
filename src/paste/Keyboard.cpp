/*
 * Takes the history list's navigation keys as modifier-free global shortcuts, each tied to the Key
 * it reports. The constructor registers them through registerKey and keeps each returned Shortcut,
 * so the destructor can unregister the same set. The callbacks reach the current onKeyPressed
 * handler through a weak pointer.
 */
#include "paste/Keyboard.h"

#include "shortcuts/ShortcutMonitor.h"

#include <QPointer>

#include <array>
#include <utility>

Keyboard::Keyboard(ShortcutMonitor* monitor, bool takeDigits) : m_monitor(monitor) {
    m_left = registerKey(123, Key::left());
    m_right = registerKey(124, Key::right());
    m_up = registerKey(126, Key::up());
    m_down = registerKey(125, Key::down());
    m_enter = registerKey(36, Key::enter());
    m_escape = registerKey(53, Key::escape());
    if (!takeDigits) {
        return;
    }
    // Key codes of the digits 1 to 9 and 0, in this order.
    static constexpr std::array<quint64, 10> digitKeyCodes = {18, 19, 20, 21, 23, 22, 26, 28, 25, 29};
    // Entry i of the list reports Key::number(i + 1), so the last entry, the digit 0, reports 10.
    m_numbers = QList<Shortcut>();
    for (std::size_t i = 0; i < digitKeyCodes.size(); ++i) {
        m_numbers->append(registerKey(digitKeyCodes[i], Key::number(static_cast<qint64>(i) + 1)));
    }
}

Keyboard::~Keyboard() {
    if (m_monitor == nullptr) {
        return;
    }
    for (const auto* shortcut : {&m_left, &m_right, &m_up, &m_down, &m_enter, &m_escape}) {
        m_monitor->unregisterShortcut(*shortcut);
    }
    if (m_numbers) {
        for (const Shortcut& shortcut : std::as_const(*m_numbers)) {
            m_monitor->unregisterShortcut(shortcut);
        }
    }
}

Shortcut Keyboard::registerKey(quint64 keyCode, const Key& key) {
    // The Shortcut is returned even without a monitor, so the accessors are filled whether or not
    // anything was registered.
    const Shortcut shortcut(keyCode, 0);
    if (m_monitor != nullptr) {
        // The guarded pointer makes a callback that fires after this object is gone do nothing; a
        // press with no handler set is dropped.
        QPointer<Keyboard> weakSelf(this);
        m_monitor->registerShortcut(shortcut, [weakSelf, key] {
            if (weakSelf && weakSelf->m_onKeyPressed) {
                weakSelf->m_onKeyPressed(key);
            }
        });
    }
    return shortcut;
}
