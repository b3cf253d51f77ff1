// The command line's view of the history, on a real SQLite store: categories, rows, search,
// add, copy and delete, and that protected and hidden entries never come out.
#include "cli/HistoryCommands.h"
#include "TestSupport.h"
#include "capture/RecordingPause.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/inmemory/InMemoryPasteboard.h"
#include "store/CoreDataRepository.h"
#include "store/ManagedObjectContext.h"

#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Category = HistoryCommands::Category;
using Code = HistoryCommands::Error::Code;

// Members are built in declaration order: env comes before the repository, which uses
// env.dataHome(). The repository, pasteboard and settings all come before the commands object that
// takes them.
struct HistoryCommandsTest : ::testing::Test {
    TestEnvironment env;
    QDateTime now = QDateTime(QDate(2024, 5, 2), QTime(9, 30), Qt::UTC);
    InMemoryPasteboard pasteboard;
    CoreDataRepository repository{QStringLiteral("Clipboards"), env.dataHome()};
    UserSettings settings;
    HistoryCommands commands{repository, &pasteboard, settings};

    HistoryCommandsTest() {
        // The clock reads the fixture's now, which entry() moves forward. The destructor clears
        // the override so later tests see the real clock.
        Clock::setNowForTesting([this] { return now; });
    }
    ~HistoryCommandsTest() override { Clock::setNowForTesting({}); }

    // An entry of that kind, one minute newer than the one before.
    CClipboardItemPtr entry(const QString& text, CClipboardItemKind kind, bool markedForDeletion = false) {
        // Advancing before the insert makes each entry 60 s newer than the last, and the newest
        // entry's date equals now.
        now = now.addSecs(60);
        auto item = std::dynamic_pointer_cast<CClipboardItem>(
            repository.cacheContext()->insertNewObject(CClipboardItem::entityName()));
        item->setStringValue(text);
        item->setKind(static_cast<int>(kind));
        item->setDate(now);
        item->setMarkedForDeletion(markedForDeletion);
        // Each entry is saved at once, so later counts and queries see it.
        repository.saveContext();
        return item;
    }

    QList<HistoryCommands::Entry> listed(Category category, int limit = 0) {
        // std::get throws if the result is an Error, which makes the test fail at this point.
        return std::get<QList<HistoryCommands::Entry>>(commands.list(category, limit));
    }
    QList<HistoryCommands::Entry> found(const QString& text, int limit = 0) {
        return std::get<QList<HistoryCommands::Entry>>(commands.search(text, limit));
    }
    HistoryCommands::Entry row(Category category, int index) {
        return std::get<HistoryCommands::Entry>(commands.get(category, index));
    }
    QStringList texts(Category category, int limit = 0) {
        QStringList result;
        for (const HistoryCommands::Entry& e : listed(category, limit)) {
            result.append(e.text);
        }
        return result;
    }

    // Counts every stored row, including protected entries and those marked for deletion.
    int storedRows() {
        return repository.cacheContext()->countForFetchRequest(
            {CClipboardItem::entityName(), Predicate::all(), {}, {}});
    }

    // If the result is not an Error, this records a failure and returns a default Error. The
    // caller's comparison then fails too, instead of throwing.
    template <typename T> static HistoryCommands::Error errorOf(const HistoryCommands::Result<T>& result) {
        EXPECT_TRUE(std::holds_alternative<HistoryCommands::Error>(result));
        return std::holds_alternative<HistoryCommands::Error>(result)
                   ? std::get<HistoryCommands::Error>(result)
                   : HistoryCommands::Error{};
    }

    // One of each kind, a hidden recent entry and a protected one.
    void fillEveryKind() {
        // Six entries dated now+1 min through now+6 min. The last call leaves now at the hidden
        // entry's date.
        entry(QStringLiteral("plain words"), CClipboardItemKind::recent);
        entry(QStringLiteral("https://example.org/page"), CClipboardItemKind::url);
        entry(QStringLiteral("kept snippet"), CClipboardItemKind::snippet);
        entry(QStringLiteral("from the phone"), CClipboardItemKind::mobile);
        entry(QStringLiteral("secret words"), CClipboardItemKind::protected_);
        entry(QStringLiteral("deleted words"), CClipboardItemKind::recent, true);
    }
};

TEST_F(HistoryCommandsTest, CategoriesListNewestFirstWithoutProtectedOrHiddenEntries) {
    fillEveryKind();
    // The link also appears among the recent entries. The protected entry and the one marked for
    // deletion are left out of every list.
    EXPECT_EQ(texts(Category::recent), (QStringList{"https://example.org/page", "plain words"}));
    EXPECT_EQ(texts(Category::links), QStringList{"https://example.org/page"});
    EXPECT_EQ(texts(Category::snippets), QStringList{"kept snippet"});
    EXPECT_EQ(texts(Category::mobile), QStringList{"from the phone"});
    // A limit of 1 keeps only the newest entry.
    EXPECT_EQ(texts(Category::recent, 1), QStringList{"https://example.org/page"});
    EXPECT_EQ(commands.count(Category::recent), 2);
    EXPECT_EQ(commands.count(Category::snippets), 1);

    const QList<HistoryCommands::Entry> recent = listed(Category::recent);
    // "plain words" is the second recent row. Its index is 1-based, its length is 11 characters,
    // and it is 5 minutes older than now because five entries were created after it.
    EXPECT_EQ(recent[1].index, 2);
    EXPECT_EQ(recent[1].length, 11);
    EXPECT_EQ(recent[1].date, now.addSecs(-5 * 60));

    for (const QString& text : {QStringLiteral("secret"), QStringLiteral("deleted")}) {
        EXPECT_TRUE(found(text, 0).isEmpty()) << text.toStdString();
    }
    // Asking for row 3 of a list with 2 rows gives a message that also states how many rows there
    // are.
    EXPECT_EQ(errorOf(commands.get(Category::recent, 3)).message,
              QStringLiteral("there is no row 3 in recent (it has 2 entries)"));
    // Row 0 and a negative limit are refused as invalid arguments, not treated as missing rows.
    EXPECT_EQ(errorOf(commands.get(Category::recent, 0)).code, Code::InvalidArgument);
    EXPECT_EQ(errorOf(commands.list(Category::recent, -1)).code, Code::InvalidArgument);
}

TEST_F(HistoryCommandsTest, SearchIgnoresCaseAndAccentsAndNumbersEachResultInItsCategory) {
    entry(QStringLiteral("Café order"), CClipboardItemKind::snippet);
    entry(QStringLiteral("other snippet"), CClipboardItemKind::snippet);
    entry(QStringLiteral("see https://cafe.example"), CClipboardItemKind::url);
    entry(QStringLiteral("newest"), CClipboardItemKind::recent);

    const QList<HistoryCommands::Entry> results = found(QStringLiteral("CAFE"));
    ASSERT_EQ(results.size(), 2);
    // A link is numbered among the recent entries, where `get N` finds it.
    EXPECT_EQ(results[0].category, Category::recent);
    // In recent the order is "newest", then the link, so the link is row 2 there.
    EXPECT_EQ(results[0].index, 2);
    EXPECT_EQ(results[1].category, Category::snippets);
    // In snippets, "other snippet" is newer, so "Café order" is row 2.
    EXPECT_EQ(results[1].index, 2);
    EXPECT_EQ(results[1].text, QStringLiteral("Café order"));
    EXPECT_EQ(found(QStringLiteral("cafe"), 1).size(), 1);
    // An empty search text is refused.
    EXPECT_EQ(errorOf(commands.search(QString(), 0)).code, Code::InvalidArgument);
}

TEST_F(HistoryCommandsTest, LargeEntriesListTheirPreviewAndGiveTheirWholeText) {
    const QString large = QString(6000, QLatin1Char('x'));
    ASSERT_TRUE(std::holds_alternative<HistoryCommands::Done>(commands.add(large)));

    const QList<HistoryCommands::Entry> recent = listed(Category::recent);
    ASSERT_EQ(recent.size(), 1);
    EXPECT_TRUE(recent[0].isPreview);
    // The list gives a text only previewLength characters long but reports the full length of
    // 6000.
    EXPECT_EQ(recent[0].text.size(), CoreDataRepository::previewLength);
    EXPECT_EQ(recent[0].length, 6000);

    const auto whole = row(Category::recent, 1);
    // get reads the entry itself and returns the whole text, not the preview.
    EXPECT_FALSE(whole.isPreview);
    EXPECT_EQ(whole.text, large);
}

TEST_F(HistoryCommandsTest, AddRecordsTheTextAsACopyWithoutTouchingTheClipboard) {
    pasteboard.setPlainText(QStringLiteral("on the clipboard"));
    entry(QStringLiteral("kept snippet"), CClipboardItemKind::snippet);
    // Moving the clock forward makes the texts added next newer than the snippet.
    now = now.addSecs(60);

    ASSERT_TRUE(std::holds_alternative<HistoryCommands::Done>(commands.add(QStringLiteral("hello"))));
    ASSERT_TRUE(
        std::holds_alternative<HistoryCommands::Done>(commands.add(QStringLiteral("read www.example.com"))));
    EXPECT_EQ(texts(Category::recent), (QStringList{"read www.example.com", "hello"}));
    EXPECT_EQ(texts(Category::links), QStringList{"read www.example.com"});

    // The text of an existing entry moves that entry up instead of making a second one.
    now = now.addSecs(60);
    ASSERT_TRUE(std::holds_alternative<HistoryCommands::Done>(commands.add(QStringLiteral("kept snippet"))));
    // Still three rows: the snippet, "hello" and the link text. Adding "kept snippet" again
    // created no new row.
    EXPECT_EQ(storedRows(), 3);
    // The existing snippet took the new date and stays in snippets. The clipboard text set at the
    // start is untouched.
    EXPECT_EQ(row(Category::snippets, 1).date, now);
    EXPECT_EQ(pasteboard.plainText(), QStringLiteral("on the clipboard"));
}

TEST_F(HistoryCommandsTest, AddRefusesTextsThatAreNoTextAndChangesNothing) {
    entry(QStringLiteral("before"), CClipboardItemKind::recent);
    // (maxTextBytes/2 + 1) é characters at two UTF-8 bytes each come to at least one byte over
    // maxTextBytes.
    const QString tooLarge(HistoryCommands::maxTextBytes / 2 + 1, QChar(0x00E9)); // two UTF-8 bytes each
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"empty", QString()},
        {"NUL byte", QString::fromUtf8("bin\0ary", 7)},
        {"over the limit", tooLarge},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf(commands.add(c.text)).code, Code::InvalidText) << c.name;
    }
    // Only "before" is stored, so none of the refused texts left a row.
    EXPECT_EQ(storedRows(), 1);
}

TEST_F(HistoryCommandsTest, CopyPutsTheWholeTextOnTheClipboardAndMovesTheEntryUp) {
    const QString large = QString(5001, QLatin1Char('y'));
    ASSERT_TRUE(std::holds_alternative<HistoryCommands::Done>(commands.add(large)));
    entry(QStringLiteral("newer"), CClipboardItemKind::recent);
    now = now.addSecs(60);

    // The large entry is row 2 because "newer" was created after it.
    const auto copied = commands.copy(Category::recent, 2);
    ASSERT_TRUE(std::holds_alternative<QString>(copied));
    EXPECT_EQ(std::get<QString>(copied), large);
    EXPECT_EQ(pasteboard.plainText(), large);
    // The copied text is put on the clipboard unconcealed. The entry's date becomes now, which
    // moves it to row 1.
    EXPECT_FALSE(pasteboard.isConcealed());
    const auto top = row(Category::recent, 1);
    EXPECT_EQ(top.text, large);
    EXPECT_EQ(top.date, now);

    // A missing row returns NoSuchEntry and leaves the clipboard as it was.
    EXPECT_EQ(errorOf(commands.copy(Category::recent, 3)).code, Code::NoSuchEntry);
    EXPECT_EQ(pasteboard.plainText(), large);
}

TEST_F(HistoryCommandsTest, DeleteRemovesTheRowAndLeavesSyncedEntriesToTheCloudWhenSyncIsOn) {
    entry(QStringLiteral("recent one"), CClipboardItemKind::recent);
    entry(QStringLiteral("snippet one"), CClipboardItemKind::snippet);
    entry(QStringLiteral("snippet two"), CClipboardItemKind::snippet);

    settings.setValue(true, UserPreferences::icloud);
    // With sync on, remove deletes the newest snippet, "snippet two", only by marking it. The row
    // disappears from lists but stays stored.
    ASSERT_TRUE(std::holds_alternative<HistoryCommands::Done>(commands.remove(Category::snippets, 1)));
    EXPECT_EQ(texts(Category::snippets), QStringList{"snippet one"});
    EXPECT_EQ(storedRows(), 3) << "marked for the next sync run, not gone yet";

    settings.setValue(false, UserPreferences::icloud);
    // With sync off, rows are deleted outright. The one remaining row is the "snippet two" that
    // was marked earlier.
    ASSERT_TRUE(std::holds_alternative<HistoryCommands::Done>(commands.remove(Category::snippets, 1)));
    ASSERT_TRUE(std::holds_alternative<HistoryCommands::Done>(commands.remove(Category::recent, 1)));
    EXPECT_EQ(storedRows(), 1);

    // Once recent is empty, the message reports 0 entries.
    EXPECT_EQ(errorOf(commands.remove(Category::recent, 1)).message,
              QStringLiteral("there is no row 1 in recent (it has 0 entries)"));
}

TEST(RecordingPause, IsKeptInTheAppStatusAndSignalsOnlyChanges) {
    TestEnvironment env;
    AppStatusStore appStatus;
    RecordingPause pause(appStatus);
    QSignalSpy changes(&pause, &RecordingPause::pausedChanged);
    EXPECT_FALSE(pause.isPaused());
    pause.setPaused(true);
    // Setting the same value a second time emits no signal, so there is one change so far.
    pause.setPaused(true);
    EXPECT_EQ(changes.size(), 1);
    // Written through to the settings file, where the next start reads it.
    EXPECT_TRUE(QSettings(UserDefaults::standard().filePath(), QSettings::IniFormat)
                    .value(QStringLiteral("VLPreferences-recordingPaused"))
                    .toBool());
    pause.setPaused(false);
    EXPECT_EQ(changes.size(), 2);
    // A new RecordingPause on the same status store reads back the stored value, which is now
    // false.
    EXPECT_FALSE(RecordingPause(appStatus).isPaused());
}

} // namespace
