// Parsing of `zeraz` command lines and the printed forms of entries.
#include "cli/CommandLine.h"
#include "cli/CliClient.h"
#include "cli/CliOutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using Kind = CommandLineRequest::Kind;

// Puts the program name in front as the first argument, so each test lists only what follows it.
CommandLineRequest parse(const QStringList& arguments) {
    return CommandLine::parse(QStringList{QStringLiteral("zeraz")} + arguments);
}

TEST(CommandLine, AcceptsEachCommandWithItsOptions) {
    EXPECT_EQ(parse({}).kind, Kind::StartApplication);
    EXPECT_FALSE(parse({}).showPopupAtStart);
    EXPECT_TRUE(parse({CommandLine::showPopupAtStartOption}).showPopupAtStart);
    EXPECT_EQ(parse({"--version"}).kind, Kind::Version);
    // Even with an unknown option ahead of it, --help turns the whole request into Help.
    EXPECT_EQ(parse({"list", "--bogus", "--help"}).kind, Kind::Help) << "help wins over mistakes";
    EXPECT_EQ(parse({"help"}).kind, Kind::Help);
    EXPECT_EQ(parse({"--set-cloud-password"}).kind, Kind::SetCloudPassword);

    // The option value is accepted both as a separate argument (--category snippets) and joined
    // with = (--limit=5).
    const CommandLineRequest list = parse({"list", "--json", "--category", "snippets", "--limit=5"});
    EXPECT_EQ(list.kind, Kind::Command);
    EXPECT_EQ(list.command, QStringLiteral("list"));
    EXPECT_TRUE(list.json);
    EXPECT_EQ(list.category, QStringLiteral("snippets"));
    EXPECT_EQ(list.limit, 5);

    const CommandLineRequest get = parse({"get", "12"});
    EXPECT_EQ(get.index, 12);
    // No --category was given, so get falls back to recent.
    EXPECT_EQ(get.category, QStringLiteral("recent"));

    EXPECT_EQ(parse({"search", "two words"}).text, QStringLiteral("two words"));
    // A lone "-" means read the text from standard input. After "--" the same "-" is literal text,
    // and so is "--json".
    EXPECT_TRUE(parse({"add", "-"}).textFromStandardInput);
    const CommandLineRequest dash = parse({"add", "--", "-"});
    EXPECT_FALSE(dash.textFromStandardInput);
    EXPECT_EQ(dash.text, QStringLiteral("-"));
    EXPECT_EQ(parse({"search", "--", "--json"}).text, QStringLiteral("--json"));
    // These commands take no argument and are all parsed as Kind::Command.
    for (const char* command : {"show", "hide", "toggle", "pause", "resume", "count"}) {
        EXPECT_EQ(parse({command}).kind, Kind::Command) << command;
    }
}

// Each bad command line must become a UsageError with exactly this message, so changing a
// message's wording breaks the test.
TEST(CommandLine, RefusesWhatItCannotCarryOut) {
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{"--frobnicate"}, "unknown option \"--frobnicate\""},
        {{"get"}, "get needs a row number"},
        {{"get", "x"}, "\"x\" is not a row number"},
        {{"get", "0"}, "row numbers start at 1"},
        {{"copy", "-2"}, "\"-2\" is not a row number"},
        {{"delete", "99999999999"}, "\"99999999999\" is not a row number"},
        {{"get", "1", "2"}, "too many arguments for get (\"2\")"},
        {{"list", "--limit", "-1"}, "the limit \"-1\" is not a whole number (0 means no limit)"},
        {{"list", "--limit"}, "--limit needs a value"},
        {{"list", "--category", "protected"},
         "unknown category \"protected\" (recent, links, snippets or mobile)"},
        {{"search", "x", "--category", "links"}, "search has no option \"--category\""},
        {{"copy", "1", "--json"}, "copy has no option \"--json\""},
        {{"search"}, "search needs a text"},
        {{"add"}, "add needs a text, or - to read standard input"},
        {{"add", ""}, "add needs a text that is not empty"},
        {{"show", "now"}, "too many arguments for show (\"now\")"},
    };
    for (const auto& c : cases) {
        const CommandLineRequest request = parse(c.arguments);
        // The arguments are joined with spaces so a failure shows which case broke.
        EXPECT_EQ(request.kind, Kind::UsageError) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(request.error, QString::fromUtf8(c.message)) << c.arguments.join(' ').toStdString();
    }
}

// The leading number is right-aligned to two columns (" 9", "10") and followed by two spaces. ESC
// is shown as U+241B, CR LF as U+23CE and a tab as a space. The 150-character preview is cut to 99
// characters plus an ellipsis.
TEST(CliOutput, LinesShowOneRowPerEntryWithControlCharactersDefused) {
    const QList<QVariantMap> entries{
        {{"index", 9}, {"category", "recent"}, {"text", QStringLiteral("\x1b[2Jred\r\nnext\tline")}},
        {{"index", 10}, {"category", "snippets"}, {"preview", QString(150, QLatin1Char('a'))}},
    };
    EXPECT_EQ(QString::fromUtf8(CliOutput::lines(entries, false)),
              QStringLiteral(" 9  \u241B[2Jred\u23CEnext line\n10  ") + QString(99, QLatin1Char('a')) +
                  QStringLiteral("\u2026\n"));
    // When the second argument is true, each line starts with the entry's category.
    EXPECT_TRUE(CliOutput::lines(entries, true).startsWith("recent  9  "));
    // The C1 control character U+009B is replaced with U+FFFD, so it cannot start a terminal
    // escape.
    EXPECT_EQ(CliOutput::oneLine(QStringLiteral("\u009b31m"), 10), QStringLiteral("\uFFFD31m"));
}

TEST(CliOutput, JsonHasOneObjectPerEntryAndLine) {
    const QList<QVariantMap> entries{
        {{"index", 1},
         {"category", "recent"},
         {"date", "2024-05-02T11:30:00+02:00"},
         {"text", "a\"b"},
         {"length", 3}},
        {{"index", 2},
         {"category", "recent"},
         {"date", "2024-05-02T11:29:00+02:00"},
         {"preview", "p"},
         {"length", 9000}},
    };
    const QByteArray json = CliOutput::jsonArray(entries);
    // Four newlines for two entries: one after "[", one after each object, and one after "]".
    EXPECT_EQ(json.count('\n'), 4);
    const QJsonArray array = QJsonDocument::fromJson(json).array();
    ASSERT_EQ(array.size(), 2);
    EXPECT_EQ(array[0].toObject().value("text").toString(), QStringLiteral("a\"b"));
    EXPECT_EQ(array[1].toObject().value("preview").toString(), QStringLiteral("p"));
    EXPECT_EQ(array[1].toObject().value("length").toInt(), 9000);
    // An empty list still gives a valid JSON array followed by a newline.
    EXPECT_EQ(CliOutput::jsonArray({}), QByteArray("[]\n"));
}

TEST(CliClient, StandardInputMustBeUtf8TextWithoutNulBytes) {
    const struct {
        QByteArray bytes;
        bool isText;
    } cases[] = {
        {QByteArray("caf\xc3\xa9\n"), true},      {QByteArray(), true},
        {QByteArray("bin\0ary", 7), false},       {QByteArray("\xff\xfe latin"), false},
        {QByteArray("\x89PNG\r\n\x1a\n"), false},
    };
    for (const auto& c : cases) {
        // decodeText returns a variant whose alternative 0 is the decoded text. Empty input counts
        // as text; a NUL byte, invalid UTF-8 and the PNG signature do not.
        EXPECT_EQ(CliClient::decodeText(c.bytes).index() == 0, c.isText) << c.bytes.toHex().toStdString();
    }
    // The two bytes C3 A9 must decode to a single é.
    EXPECT_EQ(std::get<0>(CliClient::decodeText("caf\xc3\xa9")), QStringLiteral("café"));
}

} // namespace
