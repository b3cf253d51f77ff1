#include "store/Utils.h"

#include <gtest/gtest.h>

namespace {
struct LinkCase {
    const char* text;
    const char* expected; // nullptr: no link
};
} // namespace

TEST(DetectLink, FindsTheFirstLinkInTextOrder) {
    const LinkCase cases[] = {
        {"https://example.com/a?b=c#d", "https://example.com/a?b=c#d"},
        {"see http://example.org/path, then more", "http://example.org/path"},
        {"(https://en.wikipedia.org/wiki/Foo_(bar))", "https://en.wikipedia.org/wiki/Foo_(bar)"},
        {"go to https://example.com.", "https://example.com"},
        {"ftp://files.example.net/pub/file.tar.gz", "ftp://files.example.net/pub/file.tar.gz"},
        {"file:///home/user/notes.txt", "file:///home/user/notes.txt"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"visit www.example.com today", "http://www.example.com"},
        {"example.com/path?q=1", "http://example.com/path?q=1"},
        {"EXAMPLE.DE", "http://EXAMPLE.DE"},
        {"write to john.doe@example.co.uk please", "mailto:john.doe@example.co.uk"},
        {"first www.one.org then https://two.org", "http://www.one.org"},
        {"first https://two.org then www.one.org", "https://two.org"},
        {"HTTPS://EXAMPLE.COM", "HTTPS://EXAMPLE.COM"},
        {"plain text without links", nullptr},
        {"", nullptr},
        {"version 1.2.3 released", nullptr},
        {"e.g. this", nullptr},
        {"open main.py and run.sh", nullptr},
        {"www.example", nullptr},
        {"http://", nullptr},
        {"unknown://example.com", nullptr},
        {"javascript:alert(1)", nullptr},
        {"user@localhost", nullptr},
        {"notes.txt", nullptr},
    };
    for (const LinkCase& c : cases) {
        const std::optional<QUrl> url = Utils::detectLink(QString::fromUtf8(c.text));
        if (!c.expected) {
            // On failure, the message shows the link that was wrongly found.
            EXPECT_FALSE(url.has_value()) << c.text << " -> " << (url ? url->toString().toStdString() : "");
            continue;
        }
        ASSERT_TRUE(url.has_value()) << c.text;
        // Both sides pass through QUrl, so differences that QUrl normalizes do not count.
        EXPECT_EQ(url->toString(), QUrl(QString::fromUtf8(c.expected)).toString()) << c.text;
    }
}
