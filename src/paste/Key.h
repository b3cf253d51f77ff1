#pragma once

#include <QString>

// A navigation key of the open history list.
class Key final {
public:
    enum class Type { number, letter, left, right, up, down, enter, escape, delete_ };

    // A digit key: 1 to 9 for the digits 1 to 9, 10 for the digit 0.
    static Key number(qint64 nr) { return Key(Type::number, nr, {}); }
    // A typed character for the search field.
    static Key letter(const QString& letter) { return Key(Type::letter, 0, letter); }
    static Key left() { return Key(Type::left); }
    static Key right() { return Key(Type::right); }
    static Key up() { return Key(Type::up); }
    static Key down() { return Key(Type::down); }
    static Key enter() { return Key(Type::enter); }
    static Key escape() { return Key(Type::escape); }
    static Key delete_() { return Key(Type::delete_); }

    Type type() const { return m_type; }
    // The payload of `number`; 0 for other keys.
    qint64 nr() const { return m_nr; }
    // The payload of `letter`; empty for other keys.
    const QString& letterText() const { return m_letter; }

    bool operator==(const Key& other) const = default;

private:
    explicit Key(Type type, qint64 nr = 0, QString letter = {})
        : m_type(type), m_nr(nr), m_letter(std::move(letter)) {}

    Type m_type;
    qint64 m_nr;
    QString m_letter;
};
