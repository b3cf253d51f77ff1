/*
 * Reads RTF bytes into a QTextDocument, keeping bold, italic, underline, strike-through, size,
 * font family, colours and paragraph alignment, or clears the document and reports failure.
 * RtfReader::read hands the bytes to a one-pass Parser that walks them byte by byte. Each '{'
 * pushes the current GroupState and each '}' pops it, so formatting set inside a group ends with
 * it. Plain bytes gather in an ANSI or a UTF-8 buffer and are decoded into a pending run that
 * shares one character format. That run is written through the cursor when the format changes, a
 * group opens or closes, or a paragraph ends. The font and colour tables are read first into
 * lookups that \f, \cf and \cb consult later.
 */
#include "presentation/rtf/RtfReader.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>
#include <utility>

namespace {

// Windows-1252, the code page of almost every RTF on a clipboard; 0x80..0x9F differ from Latin-1.
constexpr char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Where a group's plain characters go: into the document, the font name being read, the colour
// table, or nowhere for destinations that are not shown.
enum class Destination { Text, FontTable, ColorTable, Skip };

// Everything a group saves on '{' and gets back on '}'. Alignment, code page, fonts and colours
// are not in it, so they outlast the group.
struct GroupState {
    Destination destination = Destination::Text;
    QTextCharFormat format;
    int unicodeSkip = 1;
};

class Parser final {
public:
    // Writes go through a cursor placed at the start of the document.
    Parser(const QByteArray& input, QTextDocument& document) : m_in(input), m_cursor(&document) {}

    // Returns true only once the outermost group closes. Leading whitespace is allowed, but the
    // first other bytes must be "{\rtf". Bare CR and LF are dropped, because RTF line breaks carry
    // no text. Example: "{\rtf1 Hi}" reads \rtf1 as a word and 'H' and 'i' as literals, writes
    // "Hi" at the final '}', and returns true.
    bool run() {
        skipWhitespace();
        if (!m_in.mid(m_pos).startsWith("{\\rtf")) {
            return false;
        }
        while (m_pos < m_in.size()) {
            const char c = m_in.at(m_pos);
            if (c == '{') {
                ++m_pos;
                flushText();
                // Caps nesting at RtfReader::MaximumDepth, so deeply nested input fails instead of
                // growing the stack without limit.
                if (m_stack.size() >= RtfReader::MaximumDepth) {
                    return false;
                }
                m_stack.append(m_state);
                // If a control word comes first in this group, it may name the group's
                // destination, such as \fonttbl, \* or \pict.
                m_destinationKeyword = true;
            } else if (c == '}') {
                ++m_pos;
                flushText();
                if (m_stack.isEmpty()) {
                    return false;
                }
                endGroup();
                // The stack holds one entry per open group, so it is empty again only when the
                // outermost group closes.
                if (m_stack.isEmpty()) {
                    finish();
                    return true; // anything after the document's group is not part of it
                }
            } else if (c == '\\') {
                ++m_pos;
                if (!controlWord()) {
                    return false;
                }
            } else if (c == '\r' || c == '\n') {
                ++m_pos;
            } else {
                ++m_pos;
                literal(c);
            }
        }
        return false; // the document's group never closed
    }

private:
    void skipWhitespace() {
        while (m_pos < m_in.size() && QChar::isSpace(uchar(m_in.at(m_pos)))) {
            ++m_pos;
        }
    }

    // Restores the enclosing group's state. A closed font-table group also commits the name it was
    // reading.
    void endGroup() {
        const GroupState closed = m_state;
        m_state = m_stack.takeLast();
        if (closed.destination == Destination::FontTable) {
            commitFont(); // an entry in its own group may end without ';'
        }
    }

    void literal(char c) {
        // Once text has come, a later control word no longer opens the group.
        m_destinationKeyword = false;
        if (m_skipChars > 0) {
            --m_skipChars;
            return;
        }
        switch (m_state.destination) {
        case Destination::Text:
            flushAnsi();
            m_utf8.append(c);
            break;
        case Destination::FontTable:
            if (c == ';') {
                commitFont();
            } else {
                m_fontName.append(QLatin1Char(c));
            }
            break;
        case Destination::ColorTable:
            if (c == ';') {
                m_colors.append(m_colorSet ? QColor(m_red, m_green, m_blue) : QColor());
                m_red = m_green = m_blue = 0;
                m_colorSet = false;
            }
            break;
        case Destination::Skip:
            break;
        }
    }

    // Reads one control word or control symbol after its backslash. False on a malformed escape.
    bool controlWord() {
        // A backslash at the very end of the input fails the read.
        if (m_pos >= m_in.size()) {
            return false;
        }
        const char c = m_in.at(m_pos);
        // A non-letter after the backslash is a control symbol, such as \' or \*.
        if (!std::isalpha(uchar(c))) {
            ++m_pos;
            return controlSymbol(c);
        }
        const qsizetype start = m_pos;
        // Words stop at 32 letters; any letters beyond that are then read as plain text.
        while (m_pos < m_in.size() && std::isalpha(uchar(m_in.at(m_pos))) && m_pos - start < 32) {
            ++m_pos;
        }
        const QByteArray word = m_in.mid(start, m_pos - start);
        std::optional<int> parameter;
        // An optional signed number may follow. At most 11 characters are read, sign included, and
        // the value is clamped into int. A lone '-' fails toLongLong, which leaves the word
        // without a parameter.
        if (m_pos < m_in.size() && (m_in.at(m_pos) == '-' || std::isdigit(uchar(m_in.at(m_pos))))) {
            const qsizetype numberStart = m_pos;
            ++m_pos;
            while (m_pos < m_in.size() && std::isdigit(uchar(m_in.at(m_pos))) && m_pos - numberStart < 11) {
                ++m_pos;
            }
            bool ok = false;
            const qlonglong value = m_in.mid(numberStart, m_pos - numberStart).toLongLong(&ok);
            if (ok) {
                parameter = int(std::clamp<qlonglong>(value, INT_MIN, INT_MAX));
            }
        }
        if (m_pos < m_in.size() && m_in.at(m_pos) == ' ') {
            ++m_pos; // the delimiter belongs to the control word
        }
        // Reads and clears the first-in-group flag, so only a group's first word can choose its
        // destination.
        const bool startsGroup = m_destinationKeyword;
        m_destinationKeyword = false;
        return applyWord(word, parameter, startsGroup);
    }

    bool controlSymbol(char c) {
        const bool startsGroup = m_destinationKeyword;
        m_destinationKeyword = false;
        switch (c) {
        // Escaped braces and backslash are kept as text.
        case '\\':
        case '{':
        case '}':
            literal(c);
            return true;
        case '\'': {
            // \'hh needs two hex digits; a short or non-hex escape fails the whole read.
            if (m_pos + 2 > m_in.size()) {
                return false;
            }
            bool ok = false;
            const int byte = m_in.mid(m_pos, 2).toInt(&ok, 16);
            m_pos += 2;
            if (!ok) {
                return false;
            }
            if (m_skipChars > 0) {
                --m_skipChars;
            } else if (m_state.destination == Destination::Text) {
                flushUtf8();
                m_ansi.append(char(byte));
            } else if (m_state.destination == Destination::FontTable) {
                m_fontName.append(decodeAnsi(QByteArray(1, char(byte))));
            }
            return true;
        }
        case '*':
            // \* counts only right after '{'. It keeps the first-in-group flag set, so the next
            // word is read as the destination.
            if (startsGroup) {
                // An optional destination this reader may not know: skip it unless it is known.
                m_ignorableDestination = true;
                m_destinationKeyword = true;
            }
            return true;
        // \~ becomes a no-break space and \_ a non-breaking hyphen; \-, \: and \| produce nothing.
        case '~':
            text(QString(QChar(0x00A0)));
            return true;
        case '_':
            text(QString(QChar(0x2011)));
            return true;
        case '-':
        case ':':
        case '|':
            return true;
        // A backslash before a line break ends the paragraph, as \par does.
        case '\n':
        case '\r':
            paragraph();
            return true;
        default:
            return true; // unknown symbols are ignored, as RTF readers must
        }
    }

    bool applyWord(const QByteArray& word, std::optional<int> parameter, bool startsGroup) {
        const bool ignorable = m_ignorableDestination;
        m_ignorableDestination = false;
        const int value = parameter.value_or(1);

        if (word == "bin") {
            // \binN jumps over N raw bytes, none when N is missing or negative, and stops at the
            // end of the input.
            const qsizetype length = std::max(0, parameter.value_or(0));
            m_pos = std::min(m_in.size(), m_pos + length);
            return true;
        }
        if (word == "u") {
            if (parameter) {
                const int code = *parameter < 0 ? *parameter + 65536 : *parameter;
                if (code >= 0 && code <= 0xFFFF) {
                    text(QString(QChar(char16_t(code))));
                }
            }
            m_skipChars = m_state.unicodeSkip;
            return true;
        }
        if (m_skipChars > 0) {
            m_skipChars = 0; // a control word ends the fallback characters of \uN
        }
        // Nested groups inherit Skip, so every word inside a skipped group is ignored too.
        if (m_state.destination == Destination::Skip) {
            return true;
        }
        // The table keywords are checked before the ignorable flag of \*, so they are read even
        // when marked ignorable.
        if (word == "fonttbl") {
            m_state.destination = Destination::FontTable;
            return true;
        }
        if (word == "colortbl") {
            m_state.destination = Destination::ColorTable;
            return true;
        }
        // Only a group's first word can skip it. A listed word elsewhere falls through to
        // formatWord, which does nothing with it.
        if (startsGroup && (ignorable || isSkippedDestination(word))) {
            m_state.destination = Destination::Skip;
            return true;
        }
        if (m_state.destination == Destination::FontTable) {
            // In the font table only \fN matters: it numbers the entry whose name the following
            // literals spell. Family, charset and other words are ignored.
            if (word == "f" && parameter) {
                m_fontNumber = *parameter;
            }
            return true;
        }
        if (m_state.destination == Destination::ColorTable) {
            // A colour entry keeps 0 for channels it does not name. A missing parameter counts as
            // 1, and values are clamped to 0..255.
            if (word == "red") {
                m_red = std::clamp(value, 0, 255);
                m_colorSet = true;
            } else if (word == "green") {
                m_green = std::clamp(value, 0, 255);
                m_colorSet = true;
            } else if (word == "blue") {
                m_blue = std::clamp(value, 0, 255);
                m_colorSet = true;
            }
            return true;
        }
        formatWord(word, parameter, value);
        return true;
    }

    // Matched only as the first word of a group; the group's content is then not shown.
    static bool isSkippedDestination(const QByteArray& word) {
        static const QList<QByteArray> skipped = {"stylesheet",
                                                  "info",
                                                  "pict",
                                                  "header",
                                                  "headerl",
                                                  "headerr",
                                                  "headerf",
                                                  "footer",
                                                  "footerl",
                                                  "footerr",
                                                  "footerf",
                                                  "footnote",
                                                  "object",
                                                  "fldinst",
                                                  "themedata",
                                                  "listtable",
                                                  "listoverridetable",
                                                  "rsidtbl",
                                                  "generator",
                                                  "filetbl",
                                                  "revtbl",
                                                  "pntext",
                                                  "pntxta",
                                                  "pntxtb",
                                                  "shppict",
                                                  "nonshppict",
                                                  "xmlnstbl",
                                                  "latentstyles",
                                                  "datastore",
                                                  "colorschememapping",
                                                  "comment",
                                                  "author",
                                                  "operator",
                                                  "title",
                                                  "subject",
                                                  "keywords",
                                                  "doccomm",
                                                  "company",
                                                  "expandedcolortbl"};
        return skipped.contains(word);
    }

    // Applies one formatting or special-character word to the group's format. Every format change
    // flushes pending text first, so text already read keeps the old format. A missing parameter
    // means 1 and 0 switches off, so \b0 ends bold.
    void formatWord(const QByteArray& word, std::optional<int> parameter, int value) {
        QTextCharFormat& f = m_state.format;
        // \sect, \page and \row end a paragraph like \par, and \cell becomes a tab, so table rows
        // come out as tab-separated lines.
        if (word == "par" || word == "sect" || word == "page" || word == "row") {
            paragraph();
        } else if (word == "line") {
            text(QString(QChar(QChar::LineSeparator)));
        } else if (word == "tab" || word == "cell") {
            text(QStringLiteral("\t"));
        } else if (word == "b") {
            flushText();
            f.setFontWeight(value != 0 ? QFont::Bold : QFont::Normal);
        } else if (word == "i") {
            flushText();
            f.setFontItalic(value != 0);
        } else if (word == "ul" || word == "uld" || word == "uldb" || word == "uldash" || word == "ulw" ||
                   word == "ulth" || word == "ulwave") {
            flushText();
            f.setFontUnderline(value != 0);
        } else if (word == "ulnone") {
            flushText();
            f.setFontUnderline(false);
        } else if (word == "strike") {
            flushText();
            f.setFontStrikeOut(value != 0);
        } else if (word == "fs") {
            flushText();
            // \fs is in half-points, so \fs24 gives 12 pt. Zero, negative and larger values are
            // ignored.
            if (parameter && *parameter > 0 && *parameter <= 3276) {
                f.setFontPointSize(*parameter / 2.0);
            }
        } else if (word == "f") {
            flushText();
            if (parameter) {
                applyFont(f, *parameter);
            }
        } else if (word == "cf") {
            flushText();
            // The index points into the colour table. An index outside it, or an invalid entry,
            // clears the foreground.
            const QColor colour = color(value);
            if (colour.isValid()) {
                f.setForeground(colour);
            } else {
                f.clearForeground();
            }
        } else if (word == "cb" || word == "highlight" || word == "chcbpat") {
            flushText();
            const QColor colour = color(value);
            // Index 0 clears the background even when the table's first entry holds a colour.
            if (colour.isValid() && value != 0) {
                f.setBackground(colour);
            } else {
                f.clearBackground();
            }
        } else if (word == "plain") {
            flushText();
            // \plain resets to a blank format, then reapplies the \deff font if the table has it.
            f = QTextCharFormat();
            if (m_defaultFont) {
                applyFont(f, *m_defaultFont);
            }
        } else if (word == "pard") {
            // Alignment belongs to the whole parser, not to a group. It is applied to the current
            // block when text or a paragraph end is written, so \qc before text centres that
            // paragraph. It lasts until \pard, \ql or another alignment word.
            m_alignment = Qt::AlignLeft;
        } else if (word == "qc") {
            m_alignment = Qt::AlignHCenter;
        } else if (word == "qr") {
            m_alignment = Qt::AlignRight;
        } else if (word == "qj") {
            m_alignment = Qt::AlignJustify;
        } else if (word == "ql") {
            m_alignment = Qt::AlignLeft;
        } else if (word == "uc") {
            // Kept per group and clamped to 0..8.
            m_state.unicodeSkip = std::clamp(value, 0, 8);
        } else if (word == "ansicpg") {
            // Only 65001 changes decoding, which decodeAnsi then does as UTF-8.
            m_codepage = value;
        } else if (word == "deff") {
            m_defaultFont = value;
        } else if (word == "emdash") {
            text(QString(QChar(0x2014)));
        } else if (word == "endash") {
            text(QString(QChar(0x2013)));
        } else if (word == "bullet") {
            text(QString(QChar(0x2022)));
        } else if (word == "lquote") {
            text(QString(QChar(0x2018)));
        } else if (word == "rquote") {
            text(QString(QChar(0x2019)));
        } else if (word == "ldblquote") {
            text(QString(QChar(0x201C)));
        } else if (word == "rdblquote") {
            text(QString(QChar(0x201D)));
        } else if (word == "emspace" || word == "enspace" || word == "qmspace") {
            text(QStringLiteral(" "));
        }
    }

    // A font number missing from the table, or one with an empty name, leaves the format
    // unchanged.
    void applyFont(QTextCharFormat& format, int number) const {
        const auto it = m_fonts.constFind(number);
        if (it != m_fonts.constEnd() && !it->isEmpty()) {
            format.setFontFamilies({*it});
        }
    }

    QColor color(int index) const {
        return index >= 0 && index < m_colors.size() ? m_colors.at(index) : QColor();
    }

    // Stores the font being read under its \f number, trimmed; entries without a number or a name
    // are dropped. Resetting the number to -1 makes a second commit by the entry's closing '}' a
    // no-op. Example: "{\f1 Sans;}" stores 1 as "Sans" at the ';'.
    void commitFont() {
        const QString name = m_fontName.trimmed();
        if (m_fontNumber >= 0 && !name.isEmpty()) {
            m_fonts.insert(m_fontNumber, name);
        }
        m_fontName.clear();
        m_fontNumber = -1;
    }

    // Adds decoded text under the current format, and drops it outside the Text destination. If
    // the format differs from the pending run, that run is written first, so each run reaches the
    // document with one format.
    void text(const QString& s) {
        if (m_state.destination != Destination::Text) {
            return;
        }
        // Undecoded bytes were read before s, so they join the pending run first to keep the
        // order.
        flushBytes();
        if (m_pendingText.isEmpty()) {
            m_pendingFormat = m_state.format;
        } else if (m_pendingFormat != m_state.format) {
            flushText();
            m_pendingFormat = m_state.format;
        }
        m_pendingText += s;
    }

    // Writes pending text, sets the current block's alignment, then starts a new block.
    void paragraph() {
        if (m_state.destination != Destination::Text) {
            return;
        }
        flushText();
        applyAlignment();
        m_cursor.insertBlock();
    }

    void applyAlignment() {
        // The block format is set only when the alignment differs.
        QTextBlockFormat block = m_cursor.blockFormat();
        if (block.alignment() != m_alignment) {
            block.setAlignment(m_alignment);
            m_cursor.setBlockFormat(block);
        }
    }

    QString decodeAnsi(const QByteArray& bytes) const {
        if (m_codepage == 65001) {
            return QString::fromUtf8(bytes);
        }
        // Code pages other than 1252 are read as 1252: Qt's own converters know no others, and
        // the clipboard's plain text is always there for texts this cannot show.
        QString out;
        out.reserve(bytes.size());
        // Bytes 0x80..0x9F come from the table; every other byte maps to the code point with the
        // same number.
        for (const char byte : bytes) {
            const uchar b = uchar(byte);
            out += (b >= 0x80 && b <= 0x9F) ? QChar(Cp1252High[b - 0x80]) : QChar(b);
        }
        return out;
    }

    // Goes through text(), so a format change splits the run.
    void flushAnsi() {
        if (!m_ansi.isEmpty()) {
            const QString s = decodeAnsi(m_ansi);
            m_ansi.clear();
            text(s);
        }
    }

    // Decoding a whole run at once lets a multi-byte sequence, read as separate literal bytes,
    // come out as one character.
    void flushUtf8() {
        if (!m_utf8.isEmpty()) {
            const QString s = QString::fromUtf8(m_utf8);
            m_utf8.clear();
            text(s);
        }
    }

    // Called from text() itself, so it adds to the pending run without text()'s format check.
    void flushBytes() {
        if (!m_ansi.isEmpty() || !m_utf8.isEmpty()) {
            const QByteArray ansi = std::exchange(m_ansi, {});
            const QByteArray utf8 = std::exchange(m_utf8, {});
            // Only one of the two is ever pending: switching kinds flushes the other.
            appendPending(!ansi.isEmpty() ? decodeAnsi(ansi) : QString::fromUtf8(utf8));
        }
    }

    // A new run takes the current format.
    void appendPending(const QString& s) {
        if (m_pendingText.isEmpty()) {
            m_pendingFormat = m_state.format;
        }
        m_pendingText += s;
    }

    // Writes everything read so far: the undecoded bytes, then the pending run with its own
    // format, after setting the block's alignment.
    void flushText() {
        flushBytes();
        if (!m_pendingText.isEmpty()) {
            applyAlignment();
            m_cursor.insertText(m_pendingText, m_pendingFormat);
            m_pendingText.clear();
        }
    }

    void finish() {
        flushText();
        // A document that ends with \par would otherwise show an empty last line.
        QTextDocument* document = m_cursor.document();
        // A block's length counts its separator, so a length of 1 means the last block is empty.
        // Removing the character before it joins it to the previous block: "{\rtf1 A\par}" leaves
        // blocks "A" and "", and ends as the single block "A".
        if (document->blockCount() > 1 && document->lastBlock().length() <= 1) {
            QTextCursor last(document->lastBlock());
            last.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
            last.removeSelectedText();
        }
    }

    // A reference to the input, which RtfReader::read keeps alive while the parser runs.
    const QByteArray& m_in;
    qsizetype m_pos = 0;
    QTextCursor m_cursor;
    GroupState m_state;
    QList<GroupState> m_stack;
    // Set on '{' and cleared by the next word, symbol or literal.
    bool m_destinationKeyword = false;
    // Set by \* for the word right after it.
    bool m_ignorableDestination = false;
    int m_skipChars = 0;
    // Set by \ansicpg and read by decodeAnsi; groups do not restore it.
    int m_codepage = 1252;
    // The \deff font number, reapplied by \plain.
    std::optional<int> m_defaultFont;
    Qt::Alignment m_alignment = Qt::AlignLeft;

    QHash<int, QString> m_fonts;
    // Stays -1 until \f numbers the current font-table entry.
    int m_fontNumber = -1;
    QString m_fontName;

    QList<QColor> m_colors;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    // Whether the current colour entry named any channel; an entry naming none is stored as an
    // invalid colour.
    bool m_colorSet = false;

    // Bytes not yet decoded, from hex escapes and plain literals, kept apart because they decode
    // differently.
    QByteArray m_ansi;
    QByteArray m_utf8;
    // Decoded text waiting to be written, and the format it will be written with.
    QString m_pendingText;
    QTextCharFormat m_pendingFormat;
};

} // namespace

// Clears the document first and again on failure, so a false return leaves it empty rather than
// half-filled.
bool RtfReader::read(const QByteArray& rtf, QTextDocument& document) {
    document.clear();
    Parser parser(rtf, document);
    if (!parser.run()) {
        document.clear();
        return false;
    }
    return true;
}
