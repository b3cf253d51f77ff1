#pragma once

#include "paste/Key.h"

#include <QObject>
#include <QString>

#include <optional>

// What the open popup looks like to a navigation key: read just before each key.
struct PopupKeyState {
    int segment = 0;      // the selected category
    int segmentCount = 5; // categories on the control
    int rowCount = 0;     // entries of the current list
    bool locked = true;   // protected entries are locked
    QString searchText;   // text of the search field
};

// Applies the navigation keys of the open history popup to its list, without knowing any
// widget: the popup hands over its state with each key and carries out what this reports.
// Also translates the keys typed into the popup itself (when they are not taken globally)
// into the same navigation keys.
class PopupKeyNavigator final : public QObject {
    Q_OBJECT
public:
    static constexpr int ProtectedSegment = 4;

    using QObject::QObject;

    // The row the keyboard highlights.
    int virtualRow() const { return m_virtualRow; }
    void setVirtualRow(int row) { m_virtualRow = row; }

    void handleKey(const Key& key, const PopupKeyState& state);

    // A key typed into the popup as a navigation key, or none when the popup should treat it
    // as an ordinary key. Arrows and Return count only with keyboard navigation on, digits
    // only when they may also be taken globally; other printable text searches.
    static std::optional<Key> keyForTypedKey(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text,
                                             bool navigationOn, bool digitsOn);

Q_SIGNALS:
    // A digit ("0" to "9") or "unlock" for the PIN pad of the locked protected category.
    void pinInput(const QString& title);
    // Choose the row, as a click on it would.
    void rowChosen(int row);
    // Select this category and rebuild the list for it.
    void categoryChosen(int segment);
    // Move the hover highlight (the same row when it stays).
    void highlightMoved(int from, int to);
    // A typed character made the search text `text`: open the search and list the matches.
    void searchExtended(const QString& text);
    // A deleted character left `text`: list its matches, or, once it is empty, close the
    // search and show the whole category again.
    void searchShortened(const QString& text);
    void closeRequested();

private:
    int m_virtualRow = 0;
};
