/*
 * Produces repeatable pseudo-random clipboard text from a seeded 32-bit xorshift state, and
 * bulk-loads it into a store. Every method draws from the one `m_state` through `next()`, so the
 * same seed and the same sequence of calls give the same output, and adding or moving a single
 * `next()` call shifts every later value. `token()` chooses a word, number, link or hex string.
 * `text()` joins tokens with spaces to an exact length. `fill()` writes generated rows into a
 * temporary table inside one transaction, then copies them into `CClipboardItem`.
 */
#include "HistoryGenerator.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <cstdio>

namespace {
// The skewed pick in `token()` is a product of two small draws, so it lands on low indexes far
// more often than high ones; entries near the front come up most. Indexes above 105 are reached
// only by the uniform half. The non-ASCII entries are UTF-8 and are decoded with `fromUtf8`.
const char* const words[] = {"the",       "of",         "and",       "to",          "in",
                             "is",        "you",        "that",      "it",          "was",
                             "for",       "on",         "are",       "with",        "as",
                             "they",      "be",         "at",        "this",        "have",
                             "from",      "or",         "one",       "had",         "by",
                             "word",      "but",        "not",       "what",        "all",
                             "were",      "when",       "your",      "can",         "said",
                             "there",     "use",        "each",      "which",       "she",
                             "how",       "their",      "will",      "other",       "about",
                             "out",       "many",       "then",      "them",        "some",
                             "would",     "make",       "like",      "into",        "time",
                             "look",      "more",       "write",     "number",      "people",
                             "water",     "call",       "find",      "long",        "down",
                             "day",       "come",       "made",      "part",        "over",
                             "new",       "sound",      "take",      "only",        "little",
                             "work",      "know",       "place",     "year",        "live",
                             "back",      "give",       "most",      "very",        "after",
                             "thing",     "name",       "good",      "sentence",    "man",
                             "think",     "great",      "where",     "help",        "through",
                             "much",      "before",     "line",      "right",       "mean",
                             "same",      "tell",       "follow",    "came",        "want",
                             "show",      "around",     "form",      "small",       "large",
                             "password",  "meeting",    "invoice",   "server",      "error",
                             "config",    "deploy",     "branch",    "commit",      "merge",
                             "release",   "ticket",     "customer",  "address",     "phone",
                             "schedule",  "report",     "budget",    "draft",       "review",
                             "caf\u00e9", "na\u00efve", "\u00fcber", "stra\u00dfe", "r\u00e9sum\u00e9",
                             "se\u00f1or"};
// Derived from the array itself, so words can be added or removed without touching the modulus in
// `token()`.
constexpr int wordCount = sizeof(words) / sizeof(words[0]);
// `token()` indexes this with `next() % 6`, so the array must keep exactly six entries.
const char* const hosts[] = {"example.org", "github.com", "docs.qt.io",
                             "sqlite.org",  "news.site",  "mail.host"};
} // namespace

// The 13/17/5 xorshift step on 32 bits. A nonzero state never becomes zero, but a state of zero
// stays zero, so a zero seed makes every draw return 0.
quint32 HistoryGenerator::next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
}

QString HistoryGenerator::token() {
    // Splits 0..99 into four cases: words for 0..79 (80 %), numbers for 80..87 (8 %), links for
    // 88..93 (6 %) and hex for 94..99 (6 %).
    const quint32 r = next() % 100;
    if (r < 80) {
        // Half the words from a skewed choice (the common ones far more often), half uniform.
        const quint32 pick = next() % 2 == 0 ? (next() % 16) * (next() % 8) : next();
        // The skewed product is at most 15 × 7 = 105, so the modulus only changes values that come
        // from the uniform branch.
        return QString::fromUtf8(words[pick % wordCount]);
    }
    if (r < 88) {
        // A decimal number from 0 to 99999.
        return QString::number(next() % 100000);
    }
    if (r < 94) {
        QString path;
        // The path has 4 to 12 characters, drawn from the 26 lowercase letters and 10 digits.
        for (quint32 i = 0, n = 4 + next() % 9; i < n; ++i) {
            path += QLatin1Char("abcdefghijklmnopqrstuvwxyz0123456789"[next() % 36]);
        }
        return QStringLiteral("https://") + QString::fromLatin1(hosts[next() % 6]) + QLatin1Char('/') + path;
    }
    QString hex;
    // The hex run has 6 to 16 digits.
    for (quint32 i = 0, n = 6 + next() % 11; i < n; ++i) {
        hex += QLatin1Char("0123456789abcdef"[next() % 16]);
    }
    return hex;
}

// Appends tokens, with one space between them, until the text reaches at least `length`, then cuts
// it to exactly `length`, so the last token is often cut short. For example, with length 10, "the"
// plus " invoice" makes 11 characters, which become "the invoic". A length of 0 gives an empty
// string. Sizes count UTF-16 units, not bytes.
QString HistoryGenerator::text(int length) {
    QString text;
    while (text.size() < length) {
        if (!text.isEmpty()) {
            text += QLatin1Char(' ');
        }
        text += token();
    }
    text.truncate(length);
    return text;
}

bool HistoryGenerator::fill(QSqlDatabase database, int count, qint64 newestMs, int fixedLength,
                            bool withTextKeyColumn) {
    // Rows are staged in a temporary table and moved in one statement, so that the search
    // index takes them all in memory before writing them out.
    QSqlQuery query(database);
    // Both optional pieces start with a comma, so they can be pasted straight into the column list
    // and the VALUES list.
    const QString columns = withTextKeyColumn ? QStringLiteral(", Z_STRINGKEY") : QString();
    const QString keyValue = withTextKeyColumn ? QStringLiteral(", ?") : QString();
    if (!query.exec(QStringLiteral("BEGIN")) ||
        !query.exec(
            QStringLiteral("CREATE TEMP TABLE staged (date, stringValue, kind, hasLargeData, isUploaded") +
            columns + QLatin1Char(')'))) {
        std::fprintf(stderr, "staging failed: %s\n", qPrintable(query.lastError().text()));
        return false;
    }
    query.prepare(
        QStringLiteral("INSERT INTO temp.staged (date, stringValue, kind, hasLargeData, isUploaded") +
        columns + QStringLiteral(") VALUES (?, ?, ?, 0, ?") + keyValue + QLatin1Char(')'));
    for (int i = 0; i < count; ++i) {
        // Protected entries are passwords: a few hundred in a million.
        const quint32 r = next() % 1000;
        // A draw of 0..999 picks the kind: 0 for 0..699, 1 for 700..899, 2 for 900..949, 3 for
        // 950..998, and 4 only for 999.
        const int kind = r < 700 ? 0 : (r < 900 ? 1 : (r < 950 ? 2 : (r < 999 ? 3 : 4)));
        const quint32 l = next() % 8;
        // Without a fixed length, five draws in eight give 100 characters and one each gives 20,
        // 40 and 300.
        const int length =
            fixedLength > 0 ? fixedLength : (l < 5 ? 100 : (l == 5 ? 20 : (l == 6 ? 40 : 300)));
        // One minute apart, oldest first, and the last row gets `newestMs` exactly. With count 3
        // the dates are `newestMs` − 120000, − 60000 and + 0.
        query.bindValue(0, newestMs - qint64(count - 1 - i) * 60000);
        query.bindValue(1, text(length));
        query.bindValue(2, kind);
        // `isUploaded` is 0 only for kind 0; every other kind is stored as already uploaded.
        query.bindValue(3, kind == 0 ? 0 : 1);
        if (withTextKeyColumn) {
            // The key is drawn after the text, so a run with the key column uses one more value
            // per row than a run without it.
            query.bindValue(4, qint64(next()));
        }
        if (!query.exec()) {
            std::fprintf(stderr, "insert failed: %s\n", qPrintable(query.lastError().text()));
            return false;
        }
    }
    // Releases the prepared insert before the copy, drop and commit run on the same connection.
    query.finish();
    QSqlQuery move(database);
    const QString all = QStringLiteral("date, stringValue, kind, hasLargeData, isUploaded") + columns;
    // The steps run in order: copy the staged rows, drop the staging table, commit. The first
    // failure stops the sequence and returns false.
    for (const QString& sql :
         QStringList{QStringLiteral("INSERT INTO CClipboardItem (") + all + QStringLiteral(") SELECT ") +
                         all + QStringLiteral(" FROM temp.staged"),
                     QStringLiteral("DROP TABLE temp.staged"), QStringLiteral("COMMIT")}) {
        if (!move.exec(sql)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(sql.left(40)), qPrintable(move.lastError().text()));
            return false;
        }
        move.finish();
    }
    return true;
}
