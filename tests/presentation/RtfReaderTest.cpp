/*
 * Checks RtfReader::read, which fills a QTextDocument from RTF bytes and returns whether it
 * accepted them. One parameterised suite compares the resulting plain text for escapes, Unicode,
 * skipped destinations and a clipboard sample. Another feeds malformed or over-deep input and
 * requires a false result and an emptied document. The remaining tests read character formats back
 * through formatAt and check paragraph alignment.
 */
#include "presentation/rtf/RtfReader.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

namespace {

// The formatting of the character at `position` of the document's plain text.
QTextCharFormat formatAt(QTextDocument& document, int position) {
    // QTextCursor::charFormat gives the format of the character before the cursor, so the cursor
    // goes one past position; position 0 puts it at 1 and reads the first character.
    QTextCursor cursor(&document);
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

struct TextCase {
    const char* name;
    QByteArray rtf;
    QString text;
};

class RtfReaderTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(RtfReaderTextTest, ReadsTheText) {
    QTextDocument document;
    ASSERT_TRUE(RtfReader::read(GetParam().rtf, document));
    EXPECT_EQ(document.toPlainText(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RtfReaderTextTest,
    ::testing::Values(
        TextCase{"plain", "{\\rtf1\\ansi Hello world}", "Hello world"},
        TextCase{"paragraphs", "{\\rtf1 one\\par two\\par}", "one\ntwo"},
        TextCase{"line break and tab", "{\\rtf1 a\\line b\\tab c}", "a\nb\tc"},
        TextCase{"escaped braces and backslash", "{\\rtf1 \\{x\\} \\\\y}", "{x} \\y"},
        TextCase{"cp1252 escapes", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80 \\'93q\\'94}",
                 QStringLiteral("caf\u00e9 \u20ac \u201cq\u201d")},
        TextCase{"unicode with fallback", "{\\rtf1\\uc1 \\u8364?x \\u-3913?}",
                 QStringLiteral("\u20acx \uf0b7")},
        TextCase{"unicode skip of two", "{\\rtf1\\uc2 \\u26085\\'93\\'fa!}", QStringLiteral("\u65e5!")},
        TextCase{"surrogate pair", "{\\rtf1 \\u-10179?\\u-8694?}", QStringLiteral("\U0001F60A")},
        TextCase{"tables and info are not text",
                 "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}{\\colortbl;\\red255\\green0\\blue0;}"
                 "{\\info{\\title Secret title}}{\\*\\generator Writer;}{\\stylesheet{\\s0 Normal;}}"
                 "\\f0 body}",
                 "body"},
        TextCase{"pictures and binary data are skipped", "{\\rtf1 a{\\pict\\pngblip 89504e47}b\\bin3 {}}c}",
                 "abc"},
        TextCase{"unknown ignorable destination", "{\\rtf1 x{\\*\\unknownthing hidden {nested}}y}", "xy"},
        TextCase{"unknown words are ignored", "{\\rtf1\\frobnicate42 text\\nosuchword}", "text"},
        TextCase{"utf-8 literal bytes", "{\\rtf1 gr\xc3\xbc\xc3\x9f}", QStringLiteral("gr\u00fc\u00df")},
        TextCase{"trailing data after the document", "{\\rtf1 done}\r\n\0garbage", "done"},
        TextCase{"macOS clipboard sample",
                 "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2639\n\\cocoatextscaling0\\cocoaplatform0"
                 "{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n{\\colortbl;\\red255\\green255\\blue255;}\n"
                 "{\\*\\expandedcolortbl;;}\n\\paperw11900\\paperh16840\\margl1440\\margr1440\\vieww11520"
                 "\\viewh8400\\viewkind0\n\\pard\\tx566\\tx1133\\pardirnatural\\partightenfactor0\n\n"
                 "\\f0\\fs24 \\cf0 Hello\\\nworld}",
                 "Hello\nworld"}),
    [](const ::testing::TestParamInfo<TextCase>& info) {
        // Gtest parameter names may hold only letters, digits and underscores, so every other
        // character becomes '_'; for example, "line break and tab" becomes line_break_and_tab. The
        // unsigned char cast keeps std::isalnum defined for bytes above 127.
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

class RtfReaderMalformedTest : public ::testing::TestWithParam<QByteArray> {};

TEST_P(RtfReaderMalformedTest, RefusesAndLeavesTheDocumentEmpty) {
    QTextDocument document;
    // Prefilled so a refused read is shown to clear earlier content rather than leave it.
    document.setPlainText(QStringLiteral("old"));
    EXPECT_FALSE(RtfReader::read(GetParam(), document));
    EXPECT_TRUE(document.isEmpty());
}

// The last input opens MaximumDepth + 3 groups (the outer one plus MaximumDepth + 2) and closes
// all MaximumDepth + 3, so the braces balance and only the nesting depth can cause the refusal.
INSTANTIATE_TEST_SUITE_P(Inputs, RtfReaderMalformedTest,
                         ::testing::Values(QByteArray(), QByteArray("plain text, not rtf"),
                                           QByteArray("{\\rtf1 never closed"), QByteArray("{\\rtf1 {a}"),
                                           QByteArray("{\\rtf1 bad hex \\'zz}"),
                                           QByteArray("{\\rtf1 cut \\'4"),
                                           QByteArray("{\\rtf1 ends with a backslash\\"),
                                           QByteArray("{\\html not rtf}"),
                                           QByteArray(RtfReader::MaximumDepth + 2, '{')
                                               .prepend("{\\rtf1")
                                               .append(QByteArray(RtfReader::MaximumDepth + 3, '}'))));

TEST(RtfReaderTest, ReadsBoldItalicUnderlineSizesFontsAndColours) {
    QTextDocument document;
    // Colour table entry 0 is empty, so \cf1 picks red and \cb2 blue; \fs counts half-points, so
    // \fs40 is the 20-point size checked below.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fmodern Courier New;}}"
        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
        "n{\\b b}{\\i i}{\\ul u\\ulnone n}{\\fs40 s}{\\f1 m}{\\cf1 r}{\\cb2 h}\\b x\\b0 y\\plain z}";
    ASSERT_TRUE(RtfReader::read(rtf, document));
    const QString text = document.toPlainText();
    ASSERT_EQ(text, QStringLiteral("nbiunsmrhxyz"));

    EXPECT_FALSE(formatAt(document, 0).font().bold());
    EXPECT_TRUE(formatAt(document, text.indexOf('b')).font().bold());
    EXPECT_TRUE(formatAt(document, text.indexOf('i')).font().italic());
    EXPECT_TRUE(formatAt(document, text.indexOf('u')).font().underline());
    EXPECT_FALSE(formatAt(document, text.lastIndexOf('n')).font().underline());
    EXPECT_DOUBLE_EQ(formatAt(document, text.indexOf('s')).fontPointSize(), 20.0);
    EXPECT_EQ(formatAt(document, text.indexOf('m')).fontFamilies().toStringList(),
              QStringList{QStringLiteral("Courier New")});
    EXPECT_EQ(formatAt(document, text.indexOf('r')).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(formatAt(document, text.indexOf('h')).background().color(), QColor(0, 0, 255));
    EXPECT_TRUE(formatAt(document, text.indexOf('x')).font().bold());
    EXPECT_FALSE(formatAt(document, text.indexOf('y')).font().bold());
    // \plain resets to the default font of \deff0.
    const QTextCharFormat plain = formatAt(document, text.indexOf('z'));
    EXPECT_FALSE(plain.font().bold());
    EXPECT_EQ(plain.fontFamilies().toStringList(), QStringList{QStringLiteral("Arial")});
}

TEST(RtfReaderTest, GroupsRestoreTheFormattingOfTheirParent) {
    QTextDocument document;
    // Trace: a is bold; b adds italic; c drops bold inside the inner group; closing that group
    // restores bold for d; closing the italic group leaves e bold but not italic.
    ASSERT_TRUE(RtfReader::read("{\\rtf1\\b a{\\i b{\\b0 c}d}e}", document));
    EXPECT_TRUE(formatAt(document, 0).font().bold());
    EXPECT_TRUE(formatAt(document, 1).font().italic());
    EXPECT_FALSE(formatAt(document, 2).font().bold());
    EXPECT_TRUE(formatAt(document, 3).font().bold());
    EXPECT_TRUE(formatAt(document, 3).font().italic());
    EXPECT_FALSE(formatAt(document, 4).font().italic());
}

TEST(RtfReaderTest, ParagraphAlignment) {
    QTextDocument document;
    // \qc centres the first paragraph, and \pard resets paragraph properties, so the block after
    // \par is left-aligned.
    ASSERT_TRUE(RtfReader::read("{\\rtf1\\qc centred\\par\\pard left}", document));
    // Masking drops any vertical flags so only the horizontal alignment is compared.
    EXPECT_EQ(document.firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(document.lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

} // namespace
