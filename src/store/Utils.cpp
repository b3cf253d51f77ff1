/*
 * Text helpers built on Qt's Unicode support. They count characters and cut prefixes at grapheme
 * boundaries, compare texts through their NFC forms, and build a folded form for case- and
 * diacritic-insensitive matching; link detection is handed to LinkDetector.
 */
#include "store/Utils.h"

#include "store/LinkDetector.h"

#include <QTextBoundaryFinder>

#include <limits>

std::optional<QUrl> Utils::detectLink(const QString& text) {
    return LinkDetector::firstLink(text);
}

int Utils::characterCount(const QString& text) {
    return characterCount(text, std::numeric_limits<int>::max());
}

int Utils::characterCount(const QString& text, int stopAfter) {
    if (text.isEmpty() || stopAfter <= 0) {
        return 0;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The first boundary found lies after the first character, so each boundary counted is one
    // character; e.g. "e" + U+0301 + "x" gives boundaries at 2 and 3, a count of 2.
    while (finder.toNextBoundary() > 0) {
        if (++count >= stopAfter) {
            break;
        }
    }
    return count;
}

QString Utils::leftCharacters(const QString& text, int count) {
    if (count <= 0) {
        return QString();
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = text.size();
    for (int i = 0; i < count; ++i) {
        const qsizetype position = finder.toNextBoundary();
        // The text has fewer characters than asked: e.g. "ab" with count 5 runs out after two
        // boundaries and returns the whole text.
        if (position < 0) {
            return text;
        }
        end = position;
    }
    return text.left(end);
}

bool Utils::canonicallyEqual(const QString& a, const QString& b) {
    if (a == b) {
        return true;
    }
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

QString Utils::foldCaseAndDiacritics(QStringView text) {
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Pure ASCII has no marks to drop, so lower-casing alone gives the folded form.
    if (ascii) {
        return text.toString().toLower();
    }
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing) {
            folded.append(c);
        }
    }
    // Composed again, so that the search index and the needle agree on one form.
    return folded.toCaseFolded().normalized(QString::NormalizationForm_C);
}
