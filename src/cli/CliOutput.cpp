/*
 * Formats service entries for the command line. `lines` builds one aligned row per entry, passing
 * each text through oneLine and visible so that no control character reaches the terminal. The
 * JSON functions give each entry as one compact object.
 */
#include "cli/CliOutput.h"

#include "store/Utils.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Control pictures for C0 characters and DEL; a line break reads as a return symbol.
QChar visible(QChar c) {
    const char16_t code = c.unicode();
    // U+2028 and U+2029 are the Unicode line and paragraph separators.
    if (code == u'\n' || code == u'\r' || code == 0x2028 || code == 0x2029) {
        return QChar(0x23CE); // ⏎
    }
    if (code == u'\t') {
        return QChar(u' ');
    }
    // C0 codes map one-to-one into the control pictures, e.g. 0x1B (escape) becomes U+241B.
    if (code < 0x20) {
        return QChar(char16_t(0x2400 + code));
    }
    if (code == 0x7F) {
        return QChar(0x2421);
    }
    // C1 controls have no picture and become the replacement character.
    if (code >= 0x80 && code < 0xA0) {
        return QChar(0xFFFD);
    }
    return c;
}

// The full text when the entry carries it, otherwise the shortened preview.
QString textOf(const QVariantMap& entry) {
    return entry.contains(QStringLiteral("text")) ? entry.value(QStringLiteral("text")).toString()
                                                  : entry.value(QStringLiteral("preview")).toString();
}

} // namespace

QString CliOutput::oneLine(const QString& text, int width) {
    QString line;
    // A long text needs no more room than the part that can be shown.
    line.reserve(qMin<qsizetype>(text.size(), width * 2));
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A Windows line ending is one break.
        if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            continue;
        }
        line += visible(text[i]);
        // Caps the work on a long text: copying stops once the line holds more than four times
        // width code units.
        if (line.size() > width * 4) {
            break; // enough to cut from; the rest is never shown
        }
    }
    // e.g. width 100 and a longer line gives its first 99 characters followed by the ellipsis.
    if (Utils::characterCount(line, width + 1) > width) {
        line = Utils::leftCharacters(line, width - 1) + QChar(0x2026); // …
    }
    return line;
}

QByteArray CliOutput::lines(const QList<QVariantMap>& entries, bool withCategory, int width) {
    // The widest row number sets the padding so that texts line up: rows 1 to 12 give width 2, and
    // row 1 prints as " 1".
    int numberWidth = 1;
    for (const QVariantMap& entry : entries) {
        numberWidth =
            qMax(numberWidth, int(QString::number(entry.value(QStringLiteral("index")).toInt()).size()));
    }
    QString out;
    for (const QVariantMap& entry : entries) {
        if (withCategory) {
            out += entry.value(QStringLiteral("category")).toString() + QLatin1Char(' ');
        }
        out += QString::number(entry.value(QStringLiteral("index")).toInt()).rightJustified(numberWidth);
        out += QStringLiteral("  ") + oneLine(textOf(entry), width) + QLatin1Char('\n');
    }
    return out.toUtf8();
}

QByteArray CliOutput::jsonObject(const QVariantMap& entry) {
    // Compact, with no trailing newline; callers add the line breaks.
    return QJsonDocument(QJsonObject::fromVariantMap(entry)).toJson(QJsonDocument::Compact);
}

QByteArray CliOutput::jsonArray(const QList<QVariantMap>& entries) {
    // An empty result is still valid JSON.
    if (entries.isEmpty()) {
        return QByteArrayLiteral("[]\n");
    }
    QByteArray out = QByteArrayLiteral("[\n");
    for (qsizetype i = 0; i < entries.size(); ++i) {
        out += jsonObject(entries[i]);
        // Every object but the last is followed by a comma.
        out += i + 1 < entries.size() ? QByteArrayLiteral(",\n") : QByteArrayLiteral("\n");
    }
    return out + QByteArrayLiteral("]\n");
}
