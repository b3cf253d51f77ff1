/*
 * Binds the show-history shortcut through GlobalShortcuts and turns its activations into onPaste
 * calls. triggerFor translates a Shortcut's key code and modifier flags into a trigger string
 * using a name table built on first use. The constructor proposes that string when it asks for the
 * binding. The bound and unavailable results overwrite the three state fields and emit
 * stateChanged, and activated calls onPaste only for this shortcut's id.
 */
#include "paste/PortalPaste.h"

#include "platform/GlobalShortcuts.h"

#include <QHash>

namespace {

// Names (xkb key symbols) of the keys a show-history shortcut is likely made of, by the
// virtual key code zeraz stores.
const QHash<quint64, QString>& keyNames() {
    // The immediately invoked lambda fills the table once, on first use; key codes it lacks map to
    // nothing.
    static const QHash<quint64, QString> names = [] {
        QHash<quint64, QString> table;
        const char* const letters[] = {"a", "s", "d", "f", "h", "g", "z", "x", "c", "v"};
        for (quint64 code = 0; code < 10; ++code) {
            table.insert(code, QString::fromLatin1(letters[code]));
        }
        const QList<QPair<quint64, const char*>> others = {
            {10, "less"},  {11, "b"},      {12, "q"},      {13, "w"},     {14, "e"},      {15, "r"},
            {16, "y"},     {17, "t"},      {18, "1"},      {19, "2"},     {20, "3"},      {21, "4"},
            {22, "6"},     {23, "5"},      {25, "9"},      {26, "7"},     {28, "8"},      {29, "0"},
            {31, "o"},     {32, "u"},      {34, "i"},      {35, "p"},     {36, "Return"}, {37, "l"},
            {38, "j"},     {40, "k"},      {45, "n"},      {46, "m"},     {48, "Tab"},    {49, "space"},
            {50, "grave"}, {53, "Escape"}, {47, "period"}, {43, "comma"}, {44, "slash"},  {41, "semicolon"},
            {96, "F5"},    {97, "F6"},     {98, "F7"},     {99, "F3"},    {100, "F8"},    {101, "F9"},
            {109, "F10"},  {103, "F11"},   {111, "F12"},   {118, "F4"},   {120, "F2"},    {122, "F1"},
        };
        for (const auto& [code, name] : others) {
            table.insert(code, QString::fromLatin1(name));
        }
        return table;
    }();
    return names;
}

} // namespace

QString PortalPaste::triggerFor(const Shortcut& shortcut) {
    // value() gives an empty string for an unknown key code, which makes the whole trigger empty
    // rather than a modifier-only one.
    const QString key = keyNames().value(shortcut.keyCode());
    if (key.isEmpty()) {
        return {};
    }
    // Modifiers always come in the order CTRL, ALT, SHIFT, LOGO, followed by the key. Key code 9
    // with the Shift and Command flags gives "SHIFT+LOGO+v", and with no flags just "v".
    QStringList parts;
    if (shortcut.modifierFlags() & Shortcut::ControlFlag) {
        parts << QStringLiteral("CTRL");
    }
    if (shortcut.modifierFlags() & Shortcut::OptionFlag) {
        parts << QStringLiteral("ALT");
    }
    if (shortcut.modifierFlags() & Shortcut::ShiftFlag) {
        parts << QStringLiteral("SHIFT");
    }
    if (shortcut.modifierFlags() & Shortcut::CommandFlag) {
        parts << QStringLiteral("LOGO");
    }
    parts << key;
    return parts.join(QLatin1Char('+'));
}

PortalPaste::PortalPaste(GlobalShortcuts& shortcuts, const Shortcut& preferred, QObject* parent)
    : QObject(parent) {
    connect(&shortcuts, &GlobalShortcuts::activated, this, [this](const QString& id) {
        if (id == QLatin1String(ShortcutId) && m_onPaste) {
            m_onPaste();
        }
    });
    connect(&shortcuts, &GlobalShortcuts::bound, this, [this](const QMap<QString, QString>& triggers) {
        // A bound result that names no shortcuts at all still counts as bound, with an empty
        // description; a non-empty one without this id counts as refused.
        m_bound = triggers.contains(QLatin1String(ShortcutId)) || triggers.isEmpty();
        m_triggerDescription = triggers.value(QLatin1String(ShortcutId));
        m_unavailableReason = m_bound ? QString() : QStringLiteral("the desktop did not bind the shortcut");
        Q_EMIT stateChanged();
    });
    connect(&shortcuts, &GlobalShortcuts::unavailable, this, [this](const QString& reason) {
        m_bound = false;
        m_triggerDescription.clear();
        m_unavailableReason = reason;
        Q_EMIT stateChanged();
    });
    // The handlers are connected before bind is asked, so a result reported right away is not
    // lost.
    shortcuts.bind({{QString::fromLatin1(ShortcutId), QStringLiteral("Show the clipboard history"),
                     triggerFor(preferred)}});
}
