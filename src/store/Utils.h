#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

// Text helpers shared by the store, the intake and the list.
class Utils final {
public:
    // The first link in the text, in text order: URLs with a known scheme, "www." hosts,
    // host names with a known top-level domain (as http), e-mail addresses (as mailto:).
    static std::optional<QUrl> detectLink(const QString& text);

    // User-perceived characters (extended grapheme clusters).
    static int characterCount(const QString& text);
    // Counts at most `stopAfter` characters (enough to compare with a limit).
    static int characterCount(const QString& text, int stopAfter);
    // The first `count` user-perceived characters.
    static QString leftCharacters(const QString& text, int count);
    // Canonical equivalence: equal NFC forms.
    static bool canonicallyEqual(const QString& a, const QString& b);
    // Case- and diacritic-insensitive form: decomposed, marks dropped, case folded.
    static QString foldCaseAndDiacritics(QStringView text);
};
