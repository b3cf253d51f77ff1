#pragma once

#include <QByteArray>

class QTextDocument;

// Reads the RTF that other applications put on the clipboard into a QTextDocument: groups,
// the font and colour tables, bold, italic, underline, font sizes, paragraphs and line breaks,
// code-page escapes (\'hh) and Unicode escapes (\uN). Destinations it does not understand
// (pictures, style sheets, document info, \* groups) are skipped.
class RtfReader final {
public:
    // Replaces the content of `document` with the text of `rtf`. Returns false, leaving the
    // document empty, when `rtf` is not a readable RTF document (no "{\rtf" header, unbalanced
    // groups, nesting deeper than any real document); the caller then shows the plain text.
    static bool read(const QByteArray& rtf, QTextDocument& document);

    // Groups nested deeper than this are taken as a malformed (or hostile) document.
    static constexpr int MaximumDepth = 512;
};
