/*
 * Converts a key code and modifier set into the hotkey service's numbers, into display text, into
 * a menu key equivalent, and into a versioned archive and back. Display text comes from the fixed
 * table of layout-independent keys first, and only then from the current keyboard layout. A layout
 * translation containing any non-displayable character is rejected. The archive is four magic
 * bytes, a one-byte version and a string-to-integer map, all in the Qt 6.0 stream format.
 */
#include "shortcuts/Shortcut.h"

#include "platform/KeyboardLayout.h"
#include "shortcuts/ShortcutLocalization.h"

#include <QDataStream>
#include <QIODevice>
#include <QMap>

namespace {

// Keys whose text does not depend on the keyboard layout.
QString fixedKeyText(quint64 keyCode) {
    // Codes 82 to 89 share one branch that subtracts 82, so 85 gives "3"; 91 and 92 continue that
    // run with explicit strings. Any unlisted code returns an empty string, which tells
    // keyCodeString to ask the layout.
    switch (keyCode) {
    case 36:
        return QStringLiteral("\u21A9");
    case 48:
        return QStringLiteral("\u21E5");
    case 49:
        return ShortcutLocalization::localized(QStringLiteral("Space"), "Shortcut glyph name for SPACE key");
    case 51:
        return QStringLiteral("\u232B");
    case 53:
        return QStringLiteral("\u238B");
    case 64:
        return QStringLiteral("F17");
    case 65:
        return QStringLiteral(".");
    case 67:
        return QStringLiteral("*");
    case 69:
        return QStringLiteral("+");
    case 71:
        return QStringLiteral("\u2327");
    case 75:
        return QStringLiteral("/");
    case 76:
        return QStringLiteral("\u2305");
    case 78:
        return QStringLiteral("\u2013");
    case 79:
        return QStringLiteral("F18");
    case 80:
        return QStringLiteral("F19");
    case 81:
        return QStringLiteral("=");
    case 82:
    case 83:
    case 84:
    case 85:
    case 86:
    case 87:
    case 88:
    case 89:
        return QString::number(keyCode - 82);
    case 91:
        return QStringLiteral("8");
    case 92:
        return QStringLiteral("9");
    case 96:
        return QStringLiteral("F5");
    case 97:
        return QStringLiteral("F6");
    case 98:
        return QStringLiteral("F7");
    case 99:
        return QStringLiteral("F3");
    case 100:
        return QStringLiteral("F8");
    case 101:
        return QStringLiteral("F9");
    case 103:
        return QStringLiteral("F11");
    case 105:
        return QStringLiteral("F13");
    case 106:
        return QStringLiteral("F16");
    case 107:
        return QStringLiteral("F14");
    case 109:
        return QStringLiteral("F10");
    case 111:
        return QStringLiteral("F12");
    case 113:
        return QStringLiteral("F15");
    case 114:
        return QStringLiteral("?");
    case 115:
        return QStringLiteral("\u2196");
    case 116:
        return QStringLiteral("\u21DE");
    case 117:
        return QStringLiteral("\u2326");
    case 118:
        return QStringLiteral("F4");
    case 119:
        return QStringLiteral("\u2198");
    case 120:
        return QStringLiteral("F2");
    case 121:
        return QStringLiteral("\u21DF");
    case 122:
        return QStringLiteral("F1");
    case 123:
        return QStringLiteral("\u2190");
    case 124:
        return QStringLiteral("\u2192");
    case 125:
        return QStringLiteral("\u2193");
    case 126:
        return QStringLiteral("\u2191");
    default:
        return QString();
    }
}

// Alphanumerics (letters, marks, digits), punctuation and symbols: what a key may show.
bool isDisplayable(char32_t codePoint) {
    // Separators, control and format characters and unassigned code points fall to false.
    switch (QChar::category(codePoint)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

// Function keys F1 to F19 as the private-use characters menus store them.
std::optional<char16_t> functionKeyCharacter(quint64 keyCode) {
    // These are the codes fixedKeyText names F1 to F19, mapped in F-number order from 0xF704 to
    // 0xF716, so 122 (F1) gives 0xF704 and 80 (F19) gives 0xF716.
    switch (keyCode) {
    case 122:
        return 0xF704;
    case 120:
        return 0xF705;
    case 99:
        return 0xF706;
    case 118:
        return 0xF707;
    case 96:
        return 0xF708;
    case 97:
        return 0xF709;
    case 98:
        return 0xF70A;
    case 100:
        return 0xF70B;
    case 101:
        return 0xF70C;
    case 109:
        return 0xF70D;
    case 103:
        return 0xF70E;
    case 111:
        return 0xF70F;
    case 105:
        return 0xF710;
    case 107:
        return 0xF711;
    case 113:
        return 0xF712;
    case 106:
        return 0xF713;
    case 64:
        return 0xF714;
    case 79:
        return 0xF715;
    case 80:
        return 0xF716;
    default:
        return std::nullopt;
    }
}

// Both values are written and compared byte for byte, so changing either makes existing archives
// read as none.
constexpr char archiveMagic[] = "ZRSC";
constexpr quint8 archiveVersion = 1;
const QString keyCodeKey = QStringLiteral("KeyCode");
const QString modifierFlagsKey = QStringLiteral("ModifierFlags");

} // namespace

// Masking keeps stray bits out of equality and hashing; fromArchivedData skips it through the
// Unmasked constructor.
Shortcut::Shortcut(quint64 keyCode, quint64 modifierFlags)
    : m_keyCode(keyCode), m_modifierFlags(modifierFlags & ModifierMask) {}

quint32 Shortcut::carbonKeyCode() const {
    // HotKey refuses NotFound before calling this, so the 0 returned here is never registered.
    return m_keyCode == NotFound ? 0 : static_cast<quint32>(m_keyCode);
}

quint32 Shortcut::carbonFlags() const {
    // Each modifier sets one bit, so Shift plus Option gives 0x200 | 0x800 = 0xA00.
    quint32 flags = 0;
    if (m_modifierFlags & CommandFlag) {
        flags |= 0x100;
    }
    if (m_modifierFlags & ShiftFlag) {
        flags |= 0x200;
    }
    if (m_modifierFlags & OptionFlag) {
        flags |= 0x800;
    }
    if (m_modifierFlags & ControlFlag) {
        flags |= 0x1000;
    }
    return flags;
}

QString Shortcut::modifierFlagsString() const {
    QString text;
    if (m_modifierFlags & ControlFlag) {
        text += QChar(0x2303);
    }
    if (m_modifierFlags & OptionFlag) {
        text += QChar(0x2325);
    }
    if (m_modifierFlags & ShiftFlag) {
        text += QChar(0x21E7);
    }
    if (m_modifierFlags & CommandFlag) {
        text += QChar(0x2318);
    }
    return text;
}

QString Shortcut::keyCodeString() const {
    // Every failure below yields the same empty string: no key, no layout, a code wider than 32
    // bits, an empty translation or a non-displayable character.
    if (m_keyCode == NotFound) {
        return QString();
    }
    const QString fixed = fixedKeyText(m_keyCode);
    if (!fixed.isEmpty()) {
        return fixed;
    }
    const KeyboardLayout* layout = KeyboardLayout::current();
    if (layout == nullptr || m_keyCode > 0xFFFFFFFFULL) {
        return QString();
    }
    const std::optional<QString> translated = layout->displayString(static_cast<quint32>(m_keyCode));
    if (!translated || translated->isEmpty()) {
        return QString();
    }
    for (const char32_t codePoint : translated->toUcs4()) {
        if (!isDisplayable(codePoint)) {
            return QString();
        }
    }
    // Upper-cased, so a layout that types "v" shows "V".
    return translated->toUpper();
}

QString Shortcut::keyCodeStringForKeyEquivalent() const {
    const QString keyString = keyCodeString();
    // One-character texts, including single fixed glyphs, come back lower-cased, and the empty
    // string passes through unchanged. Longer texts are fixed names, and of those only function
    // keys and Space get an equivalent.
    if (keyString.size() < 2) {
        return keyString.toLower();
    }
    if (const auto character = functionKeyCharacter(m_keyCode)) {
        return QString(QChar(*character));
    }
    // Reached because the fixed text for 49, "Space", is longer than one character.
    if (m_keyCode == 49) {
        return QStringLiteral(" ");
    }
    return QString();
}

QByteArray Shortcut::archivedData() const {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // Pinning the stream version keeps the map's encoding fixed whichever Qt builds the program.
    out.setVersion(QDataStream::Qt_6_0);
    out.writeRawData(archiveMagic, 4);
    out << archiveVersion;
    QMap<QString, qint64> values;
    values.insert(keyCodeKey, m_keyCode == NotFound ? qint64(-1) : static_cast<qint64>(m_keyCode));
    values.insert(modifierFlagsKey, static_cast<qint64>(m_modifierFlags));
    out << values;
    return data;
}

std::optional<Shortcut> Shortcut::fromArchivedData(const QByteArray& data) {
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_0);
    char magic[4] = {};
    quint8 version = 0;
    if (in.readRawData(magic, 4) != 4 || QByteArray(magic, 4) != QByteArray(archiveMagic, 4)) {
        return std::nullopt;
    }
    in >> version;
    QMap<QString, qint64> values;
    in >> values;
    // Status and version are checked only after everything is read, so truncated data and other
    // versions both give none.
    if (in.status() != QDataStream::Ok || version != archiveVersion) {
        return std::nullopt;
    }
    // A key that was never written reads as 0, as keyed archives do.
    quint64 keyCode = static_cast<quint64>(values.value(keyCodeKey, 0));
    // A stored -1 reads as 0xFFFFFFFFFFFFFFFF, which is above NotFound and becomes NotFound; any
    // other negative value does the same.
    if (keyCode > NotFound) {
        keyCode = NotFound;
    }
    const quint64 modifierFlags = static_cast<quint64>(values.value(modifierFlagsKey, 0));
    // Flags stay unmasked, so an archive with extra bits compares unequal to a constructor-built
    // shortcut with the same key.
    return Shortcut(keyCode, modifierFlags, Unmasked{});
}
