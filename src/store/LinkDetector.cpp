#include "store/LinkDetector.h"

#include <QSet>

namespace {
// Schemes whose links carry "//" and an authority or path.
const QSet<QString>& hierarchicalSchemes() {
    static const QSet<QString> schemes{
        QStringLiteral("http"),   QStringLiteral("https"), QStringLiteral("ftp"),  QStringLiteral("ftps"),
        QStringLiteral("sftp"),   QStringLiteral("file"),  QStringLiteral("ssh"),  QStringLiteral("git"),
        QStringLiteral("svn"),    QStringLiteral("irc"),   QStringLiteral("ircs"), QStringLiteral("webcal"),
        QStringLiteral("feed"),   QStringLiteral("smb"),   QStringLiteral("nfs"),  QStringLiteral("rtsp"),
        QStringLiteral("ws"),     QStringLiteral("wss"),   QStringLiteral("dav"),  QStringLiteral("davs"),
        QStringLiteral("gopher"), QStringLiteral("news"),  QStringLiteral("nntp")};
    return schemes;
}

// Top-level domains that make a bare host name a link. Common file extensions that are
// also country codes (sh, py, md, rs, so) are left out on purpose.
const QSet<QString>& knownTopLevelDomains() {
    // Filled once, by the lambda, on the first call. matchHost lowercases the last label before
    // the lookup, so "Example.COM" matches "com".
    static const QSet<QString> domains = [] {
        const char* const list[] = {
            "com",  "net",    "org",  "edu",    "gov",   "mil",  "int",   "info",    "biz",   "name",
            "pro",  "aero",   "coop", "museum", "mobi",  "asia", "tel",   "travel",  "jobs",  "app",
            "dev",  "io",     "co",   "ai",     "me",    "tv",   "cc",    "ly",      "gg",    "fm",
            "xyz",  "online", "site", "tech",   "store", "blog", "cloud", "page",    "news",  "shop",
            "club", "live",   "art",  "design", "wiki",  "link", "space", "website", "email", "uk",
            "de",   "fr",     "it",   "es",     "nl",    "be",   "ch",    "at",      "se",    "no",
            "dk",   "fi",     "pl",   "cz",     "sk",    "hu",   "ro",    "bg",      "gr",    "pt",
            "ie",   "is",     "ee",   "lv",     "lt",    "lu",   "si",    "hr",      "ru",    "ua",
            "by",   "kz",     "jp",   "cn",     "kr",    "tw",   "hk",    "sg",      "in",    "id",
            "my",   "th",     "vn",   "ph",     "au",    "nz",   "ca",    "us",      "mx",    "br",
            "ar",   "cl",     "pe",   "ve",     "za",    "ng",   "ke",    "eg",      "il",    "tr",
            "ir",   "sa",     "ae",   "eu",     "to",    "ws",   "gl",    "im",      "ac",    "cx",
            "nu",   "su",     "ma",   "tn",     "uy",    "ec",   "bo"};
        QSet<QString> set;
        for (const char* domain : list) {
            set.insert(QString::fromLatin1(domain));
        }
        return set;
    }();
    return domains;
}

bool isHostChar(QChar c) {
    // Letters and digits are tested by their Unicode class, so labels outside ASCII pass. hostEnd
    // still rejects a label that begins or ends with '-'.
    return c.isLetterOrNumber() || c == QLatin1Char('-');
}

bool isEmailLocalChar(QChar c) {
    return c.isLetterOrNumber() || QStringLiteral("._%+-").contains(c);
}

// Characters that cannot start a link right after them (the link would be part of a word).
bool joinsWord(QChar c) {
    return c.isLetterOrNumber() || QStringLiteral("_@.-/:+%").contains(c);
}

bool endsLink(QChar c) {
    // A link stops at white space, at control characters, at the listed ASCII characters and at
    // four further code points.
    return c.isSpace() || c.category() == QChar::Other_Control || QStringLiteral("<>\"`{}|\\^").contains(c) ||
           c == QChar(0x201C) || c == QChar(0x201D) || c == QChar(0x00AB) || c == QChar(0x00BB);
}

// End of a link that starts at `start`: up to white space, then without trailing
// punctuation and without closing brackets that were not opened inside the link.
qsizetype linkEnd(const QString& text, qsizetype start) {
    // The first loop runs to the first terminating character. The second loop then trims the end,
    // one character per pass.
    qsizetype end = start;
    while (end < text.size() && !endsLink(text.at(end))) {
        ++end;
    }
    while (end > start) {
        const QChar last = text.at(end - 1);
        if (QStringLiteral(".,;:!?'*").contains(last)) {
            --end;
            continue;
        }
        // The closers and the openers line up by index, so the index of a closer selects its
        // matching opener.
        const QString closers = QStringLiteral(")]}");
        const int closer = static_cast<int>(closers.indexOf(last));
        if (closer >= 0) {
            const QChar opener = QStringLiteral("([{").at(closer);
            const QStringView link = QStringView(text).mid(start, end - start);
            if (link.count(last) > link.count(opener)) {
                --end;
                continue;
            }
        }
        break;
    }
    return end;
}

// Host name of at least two labels starting at `start`; returns its end and the last label.
qsizetype hostEnd(const QString& text, qsizetype start, QString* lastLabel, int* labelCount) {
    // A label continues past a '.' only when a host character follows the dot. So for "see
    // mail.example.com." the result is 3 labels, last label "com", and an end before the final
    // dot. The function returns -1 for an empty label or one with a '-' at either end.
    qsizetype position = start;
    int labels = 0;
    qsizetype labelStart = start;
    while (true) {
        labelStart = position;
        while (position < text.size() && isHostChar(text.at(position))) {
            ++position;
        }
        // position == labelStart means the label is empty. Otherwise position - 1 lies inside the
        // label.
        if (position == labelStart || text.at(labelStart) == QLatin1Char('-') ||
            text.at(position - 1) == QLatin1Char('-')) {
            return -1;
        }
        ++labels;
        // The bound check keeps a dot at the very end of the text out of the host.
        if (position + 1 < text.size() && text.at(position) == QLatin1Char('.') &&
            isHostChar(text.at(position + 1))) {
            ++position;
            continue;
        }
        break;
    }
    *lastLabel = text.mid(labelStart, position - labelStart);
    *labelCount = labels;
    return position;
}

bool isAlphabeticLabel(const QString& label) {
    if (label.size() < 2) {
        return false;
    }
    for (const QChar c : label) {
        if (!c.isLetter()) {
            return false;
        }
    }
    return true;
}

std::optional<QUrl> urlFrom(const QString& text) {
    // In tolerant mode QUrl repairs small errors. A result with no scheme is rejected, so every
    // caller builds or passes a full "scheme:" string.
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

std::optional<QUrl> matchScheme(const QString& text, qsizetype start) {
    qsizetype position = start;
    // A scheme must start with an ASCII letter. After that it may contain ASCII letters, digits,
    // '+', '.' and '-', and it must be followed by ':'.
    if (!text.at(position).isLetter() || text.at(position).unicode() >= 0x80) {
        return std::nullopt;
    }
    while (position < text.size() && text.at(position).unicode() < 0x80 &&
           (text.at(position).isLetterOrNumber() || QStringLiteral("+.-").contains(text.at(position)))) {
        ++position;
    }
    if (position >= text.size() || text.at(position) != QLatin1Char(':')) {
        return std::nullopt;
    }
    const QString scheme = text.mid(start, position - start).toLower();
    // The end is measured from the start of the scheme, so the whole "scheme:rest" run is one
    // link.
    const qsizetype end = linkEnd(text, start);
    if (scheme == QLatin1String("mailto")) {
        const QString address = text.mid(position + 1, end - position - 1);
        const qsizetype at = address.indexOf(QLatin1Char('@'));
        // For mailto the '@' may be neither the first nor the last character of the address.
        // "mailto:a@b" passes; "mailto:@b" and "mailto:a@" fail.
        if (at <= 0 || at == address.size() - 1) {
            return std::nullopt;
        }
        return urlFrom(text.mid(start, end - start));
    }
    if (!hierarchicalSchemes().contains(scheme) || !QStringView(text).mid(position + 1).startsWith(u"//")) {
        return std::nullopt;
    }
    if (end - (position + 3) <= 0 || (scheme == QLatin1String("file") && end - (position + 3) <= 1)) {
        return std::nullopt;
    }
    return urlFrom(text.mid(start, end - start));
}

std::optional<QUrl> matchEmail(const QString& text, qsizetype start) {
    qsizetype position = start;
    while (position < text.size() && isEmailLocalChar(text.at(position))) {
        ++position;
    }
    if (position == start || position >= text.size() || text.at(position) != QLatin1Char('@') ||
        text.at(start) == QLatin1Char('.') || text.at(position - 1) == QLatin1Char('.')) {
        return std::nullopt;
    }
    QString lastLabel;
    int labels = 0;
    const qsizetype end = hostEnd(text, position + 1, &lastLabel, &labels);
    if (end < 0 || labels < 2 || !isAlphabeticLabel(lastLabel)) {
        return std::nullopt;
    }
    return urlFrom(QStringLiteral("mailto:") + text.mid(start, end - start));
}

std::optional<QUrl> matchHost(const QString& text, qsizetype start, bool requireKnownDomain) {
    QString lastLabel;
    int labels = 0;
    qsizetype end = hostEnd(text, start, &lastLabel, &labels);
    // A "www." host needs a domain after it: "www.example" alone is no link.
    if (end < 0 || labels < (requireKnownDomain ? 2 : 3)) {
        return std::nullopt;
    }
    if (requireKnownDomain ? !knownTopLevelDomains().contains(lastLabel.toLower())
                           : !isAlphabeticLabel(lastLabel)) {
        return std::nullopt;
    }
    if (end < text.size()) {
        const QChar next = text.at(end);
        // A following '@' or '_' means the host is part of an e-mail address or an identifier, so
        // no link is reported.
        if (next == QLatin1Char('@') || next == QLatin1Char('_')) {
            return std::nullopt;
        }
        if (next == QLatin1Char(':') || next == QLatin1Char('/') || next == QLatin1Char('?') ||
            next == QLatin1Char('#')) {
            // A port, path, query or fragment extends the link up to linkEnd. std::max keeps the
            // host whole when linkEnd trims back to it, as with a trailing ':' in "example.com:".
            end = std::max(end, linkEnd(text, start));
        }
    }
    return urlFrom(QStringLiteral("http://") + text.mid(start, end - start));
}
} // namespace

std::optional<QUrl> LinkDetector::firstLink(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Only the first letter of a token is tried. In "foo.example.com" only 'f' qualifies,
        // because every other character follows a letter or a '.'.
        if (!c.isLetterOrNumber() || (i > 0 && joinsWord(text.at(i - 1)))) {
            continue;
        }
        if (auto url = matchScheme(text, i)) {
            return url;
        }
        if (QStringView(text).mid(i, 4).compare(u"www.", Qt::CaseInsensitive) == 0) {
            if (auto url = matchHost(text, i, false)) {
                return url;
            }
        }
        if (auto url = matchEmail(text, i)) {
            return url;
        }
        if (auto url = matchHost(text, i, true)) {
            return url;
        }
    }
    return std::nullopt;
}
