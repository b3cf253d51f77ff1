/*
 * Turns keys of the open popup into signals. handleKey reads the PopupKeyState the popup hands
 * over with each key and emits what the popup should do. The only state it keeps itself is the
 * keyboard-highlighted row. keyForTypedKey maps a key typed into the popup to a Key for handleKey,
 * or to none when the popup should treat it as an ordinary key. Choosing another category puts the
 * highlight back on the first row.
 */
#include "presentation/logic/PopupKeyNavigator.h"

#include <algorithm>

void PopupKeyNavigator::handleKey(const Key& key, const PopupKeyState& state) {
    // Digits and Enter go to the PIN pad only while the protected category is both selected and
    // locked; otherwise they choose rows.
    const bool pinPad = state.segment == ProtectedSegment && state.locked;
    switch (key.type()) {
    case Key::Type::number:
        if (pinPad) {
            // Number 10 stands for the 0 key (keyForTypedKey makes it so), so it types "0".
            Q_EMIT pinInput(key.nr() == 10 ? QStringLiteral("0") : QString::number(key.nr()));
            return;
        }
        // 1 to 9 choose the first nine rows, 0 (10) the tenth.
        Q_EMIT rowChosen(int(key.nr()) - 1);
        return;
    case Key::Type::letter:
        Q_EMIT searchExtended(state.searchText + key.letterText());
        return;
    case Key::Type::left:
    case Key::Type::right: {
        // Moving left from the first category wraps to the last, and right from the last wraps to
        // the first: with 5 categories, left at 0 gives 4.
        int segment = state.segment + (key.type() == Key::Type::left ? -1 : 1);
        if (segment < 0) {
            segment = state.segmentCount - 1;
        } else if (segment >= state.segmentCount) {
            segment = 0;
        }
        Q_EMIT categoryChosen(segment);
        // The new category's list is rebuilt, so the highlight starts again at its top.
        m_virtualRow = 0;
        return;
    }
    case Key::Type::up:
    case Key::Type::down: {
        // An empty list has nothing to highlight, so no signal is sent.
        if (state.rowCount <= 0) {
            return;
        }
        // Up stops at row 0 and down at rowCount - 1. highlightMoved is sent even when the row
        // stays, with from equal to to.
        const int old = m_virtualRow;
        if (key.type() == Key::Type::up) {
            m_virtualRow = std::max(0, m_virtualRow - 1);
        } else if (m_virtualRow + 1 < state.rowCount) {
            m_virtualRow = m_virtualRow + 1;
        }
        Q_EMIT highlightMoved(old, m_virtualRow);
        return;
    }
    case Key::Type::enter:
        if (pinPad) {
            Q_EMIT pinInput(QStringLiteral("unlock"));
            return;
        }
        Q_EMIT rowChosen(m_virtualRow);
        return;
    case Key::Type::escape:
        Q_EMIT closeRequested();
        return;
    case Key::Type::delete_:
        // Backspace on an empty search sends nothing; otherwise the last character is dropped, so
        // "abc" gives "ab".
        if (state.searchText.isEmpty()) {
            return;
        }
        Q_EMIT searchShortened(state.searchText.chopped(1));
        return;
    }
}

std::optional<Key> PopupKeyNavigator::keyForTypedKey(int qtKey, Qt::KeyboardModifiers modifiers,
                                                     const QString& text, bool navigationOn, bool digitsOn) {
    // Escape and Backspace always work in the popup: they close it and edit the search.
    switch (qtKey) {
    case Qt::Key_Escape:
        return Key::escape();
    case Qt::Key_Backspace:
        return Key::delete_();
    case Qt::Key_Left:
        return navigationOn ? std::optional(Key::left()) : std::nullopt;
    case Qt::Key_Right:
        return navigationOn ? std::optional(Key::right()) : std::nullopt;
    case Qt::Key_Up:
        return navigationOn ? std::optional(Key::up()) : std::nullopt;
    case Qt::Key_Down:
        return navigationOn ? std::optional(Key::down()) : std::nullopt;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return navigationOn ? std::optional(Key::enter()) : std::nullopt;
    default:
        break;
    }
    // Keys held with Control, Alt or Meta are left to the popup; Shift alone still counts as
    // plain, so capitals can search.
    const bool plainKey = (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    if (!plainKey || text.isEmpty()) {
        return std::nullopt;
    }
    // A lone digit becomes a number key only when navigation and digits are both on, with 0
    // becoming 10 for the tenth row; otherwise it falls through and searches like a letter.
    if (text.size() == 1 && text.at(0).isDigit() && navigationOn && digitsOn) {
        const int digit = text.at(0).digitValue();
        return Key::number(digit == 0 ? 10 : digit);
    }
    // Only the first character is checked: printable text, even several characters long, becomes
    // one letter key.
    if (text.at(0).isPrint()) {
        return Key::letter(text);
    }
    return std::nullopt;
}
