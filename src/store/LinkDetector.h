#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Finds links in running text: URLs with a known scheme (http, https, ftp, mailto, file,
// ...), "www." hosts, host names with a known top-level domain and e-mail addresses
// (as mailto:). The first link in text order wins.
class LinkDetector final {
public:
    static std::optional<QUrl> firstLink(const QString& text);
};
