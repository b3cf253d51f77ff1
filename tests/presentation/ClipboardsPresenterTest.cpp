/*
 * Exercises ClipboardsPresenter against a RecordingView that logs each view call as a short
 * string, so tests can compare the exact order of batch, row and progress calls. The fixture
 * builds the presenter in SetUp from the view and the fixture's services, and counts
 * synchronisedCategoryChosen on the fake shell. A typical test adds entries, shows a category,
 * calls one presenter action, then checks the log, the repository, the fake pasteboard and the
 * fake cloud. The cloud's answers are played by calling its pending completions by hand, with
 * processEventsFor letting queued work run.
 */
#include "PresentationFixture.h"

#include "presentation/logic/ClipboardsPresenter.h"
#include "store/CClipboardLargeData.h"

#include <QObject>
#include <QStringList>

namespace {

// Records the presenter's calls as short lines, e.g. "insert 0".
class RecordingView final : public QObject, public ClipboardsPresenterView {
public:
    void beginUpdates() override { calls << QStringLiteral("begin"); }
    void endUpdates() override { calls << QStringLiteral("end"); }
    // join puts a space before each row, so removeRows with row 2 logs "remove 2".
    void removeRows(const RowIndexes& rows) override { calls << QStringLiteral("remove") + join(rows); }
    void insertRows(const RowIndexes& rows) override { calls << QStringLiteral("insert") + join(rows); }
    void appendRows(int count) override { calls << QStringLiteral("append %1").arg(count); }
    void updateVisibleRows() override { calls << QStringLiteral("update"); }
    void startProgress() override { calls << QStringLiteral("start"); }
    void stopProgress() override { calls << QStringLiteral("stop"); }

    static QString join(const RowIndexes& rows) {
        QString out;
        for (const int row : rows) {
            out += QLatin1Char(' ') + QString::number(row);
        }
        return out;
    }

    QStringList calls;
};

class ClipboardsPresenterTest : public PresentationFixture {
protected:
    void SetUp() override {
        PresentationFixture::SetUp();
        // RecordingView is both a QObject and the view interface, and the same object is passed
        // for both constructor arguments.
        m_presenter = std::make_unique<ClipboardsPresenter>(&m_view, &m_view, services());
        QObject::connect(m_presenter.get(), &ClipboardsPresenter::synchronisedCategoryChosen,
                         [this] { ++m_shell.syncIfNeededCount; });
    }
    // The presenter is released first, while the fixture's services it was built from still exist.
    void TearDown() override {
        m_presenter.reset();
        PresentationFixture::TearDown();
    }

    // fetch loads the rows, and the log is cleared afterwards, so a test sees only the calls made
    // by the action it checks.
    void show(CClipboardItemKind kind) {
        m_presenter->setKind(kind);
        m_presenter->fetch();
        m_view.calls.clear();
    }

    // Reads through the presenter rather than the store, so it lists what the popup would display;
    // an entry with no text shows as an empty string.
    QStringList texts() {
        QStringList out;
        for (int row = 0; row < m_presenter->numberOfClipboards(); ++row) {
            out << m_presenter->clipboardAt(row)->stringValue().value_or(QString());
        }
        return out;
    }

    // Entries in the store by text, marked or not.
    CClipboardItemPtr stored(const QString& text) {
        // Queries the repository for an exact stringValue match, with no presenter filter, so it
        // also finds entries marked for deletion. It returns the first match, or null when there
        // is none.
        const auto objects = repo().fetchObjects(
            FetchRequest{CClipboardItem::entityName(),
                         Predicate::compare(QStringLiteral("stringValue"), Predicate::Op::Equal, text),
                         {},
                         {}});
        return objects.isEmpty() ? nullptr : std::dynamic_pointer_cast<CClipboardItem>(objects.first());
    }

    RecordingView m_view;
    std::unique_ptr<ClipboardsPresenter> m_presenter;
};

// recent shows url entries too, but neither snippets nor the entry marked for deletion, newest
// first: "newest" was added after the save. Choosing url emits synchronisedCategoryChosen once.
// protected, with nothing stored, shows no rows but still becomes the current kind.
TEST_F(ClipboardsPresenterTest, CategoriesListTheirKindsNewestFirst) {
    add(QStringLiteral("plain"));
    add(QStringLiteral("https://example.org"), CClipboardItemKind::url);
    add(QStringLiteral("kept"), CClipboardItemKind::snippet);
    add(QStringLiteral("hidden"), CClipboardItemKind::recent)->setMarkedForDeletion(true);
    repo().saveContext();
    add(QStringLiteral("newest"));

    show(CClipboardItemKind::recent);
    EXPECT_EQ(texts(), (QStringList{"newest", "https://example.org", "plain"}));
    EXPECT_TRUE(m_env.logged(QStringLiteral("set kind recent")));
    EXPECT_EQ(m_shell.syncIfNeededCount, 0); // the recent category never syncs

    show(CClipboardItemKind::url);
    EXPECT_EQ(texts(), (QStringList{"https://example.org"}));
    EXPECT_TRUE(m_env.logged(QStringLiteral("set kind url")));
    EXPECT_EQ(m_shell.syncIfNeededCount, 1);

    show(CClipboardItemKind::protected_);
    EXPECT_EQ(m_presenter->numberOfClipboards(), 0);
    EXPECT_TRUE(m_env.logged(QStringLiteral("set kind protected")));
    EXPECT_EQ(m_presenter->kind(), CClipboardItemKind::protected_);
}

// Before setKind there is no query: the count is 0, row lookups give null and fetch adds nothing.
// Pasting a missing row still clears the pasteboard.
TEST_F(ClipboardsPresenterTest, NoQueryMeansNoRows) {
    EXPECT_EQ(m_presenter->numberOfClipboards(), 0);
    EXPECT_EQ(m_presenter->clipboardAt(0), nullptr);
    m_presenter->fetch();
    m_presenter->pasteClipboard(0); // nothing to paste: only the clipboard is cleared
    EXPECT_FALSE(m_pasteboard.plainText().has_value());
}

// The copy arrives while recent is shown and becomes row 0 inside one begin/end batch; update
// refreshes the visible rows, whose numbers shift.
TEST_F(ClipboardsPresenterTest, ACopyIsInsertedAtTheTop) {
    add(QStringLiteral("old"));
    show(CClipboardItemKind::recent);

    copy(QStringLiteral("new copy"));
    EXPECT_EQ(m_view.calls, (QStringList{"begin", "insert 0", "update", "end"}));
    EXPECT_EQ(texts(), (QStringList{"new copy", "old"}));
}

// Row 2 is removed and reinserted at 0 in one batch, with an update after each step. The clock
// moves 60 seconds first, so the entry's new date can be told from its old one. The shell records
// the pasted string, and under the fixture's settings the paste script does not run.
TEST_F(ClipboardsPresenterTest, PastingMovesTheEntryToTheTopAndPutsItOnTheClipboard) {
    add(QStringLiteral("first"));
    add(QStringLiteral("second"));
    add(QStringLiteral("third"));
    show(CClipboardItemKind::recent);
    ASSERT_EQ(texts(), (QStringList{"third", "second", "first"}));

    m_now = m_now.addSecs(60);
    m_presenter->pasteClipboard(2);
    EXPECT_EQ(m_view.calls, (QStringList{"begin", "remove 2", "update", "insert 0", "update", "end"}));
    EXPECT_EQ(texts(), (QStringList{"first", "third", "second"}));
    EXPECT_EQ(m_pasteboard.plainText(), QStringLiteral("first"));
    EXPECT_EQ(m_shell.lastString(), QStringLiteral("first"));
    EXPECT_EQ(stored(QStringLiteral("first"))->date(), m_now);
    EXPECT_EQ(m_script.runs, 0);
}

// Each case pastes row 0, the same entry each time. The pasteboard gets the text in every case,
// but the script runs only when both the paste preference is on and the script reports itself
// installed.
TEST_F(ClipboardsPresenterTest, PasteScriptRunsOnlyWhenPasteIsOnAndTheScriptIsInstalled) {
    add(QStringLiteral("entry"));
    show(CClipboardItemKind::recent);
    struct Case {
        bool paste;
        bool installed;
        int runs;
    };
    for (const Case c : {Case{false, true, 0}, Case{true, false, 0}, Case{true, true, 1}}) {
        setSetting(UserPreferences::paste, c.paste);
        m_script.installed = c.installed;
        m_script.runs = 0;
        m_presenter->pasteClipboard(0);
        EXPECT_EQ(m_script.runs, c.runs) << c.paste << c.installed;
        EXPECT_EQ(m_pasteboard.plainText(), QStringLiteral("entry"));
    }
}

// The copied text is largeTextLimit plus 13 characters, so its full text lives in a large-data
// record. The orphan was added later and is row 0, which makes the large entry row 1.
TEST_F(ClipboardsPresenterTest, PastingALargeEntryPutsItsFullTextOutAndRemembersIt) {
    const QString full =
        QString(CoreDataRepository::largeTextLimit + 10, QLatin1Char('x')) + QStringLiteral("end");
    copy(full);
    // An entry that came from the cloud has its preview but no large-data record.
    auto orphan = add(QStringLiteral("preview only"));
    orphan->setHasLargeData(true);
    orphan->setId(QStringLiteral("missing-record"));
    repo().saveContext();
    show(CClipboardItemKind::recent);
    ASSERT_EQ(m_presenter->numberOfClipboards(), 2);

    m_now = m_now.addSecs(60);
    // Pasting row 1 moves the large entry to the top and puts its full text out, not its preview.
    m_presenter->pasteClipboard(1);
    EXPECT_EQ(m_pasteboard.plainText(), full);
    // The full text, so the intake does not take the pasted text in as a new entry.
    EXPECT_EQ(m_shell.lastString(), full);

    m_now = m_now.addSecs(60);
    // The orphan's record id matches no large-data record, so pasting falls back to its preview
    // text.
    m_presenter->pasteClipboard(1); // the orphan, now second
    EXPECT_EQ(m_pasteboard.plainText(), QStringLiteral("preview only"));
}

// An entry whose text is null moves nowhere. Pasting clears the pasteboard, tells the shell
// nothing, keeps the date although the clock moved, and makes no view calls.
TEST_F(ClipboardsPresenterTest, AnEntryWithoutTextLeavesTheClipboardEmptyAndChangesNothing) {
    m_pasteboard.setPlainText(QStringLiteral("before"));
    auto empty = add(QStringLiteral("x"));
    empty->setStringValue(std::nullopt);
    repo().saveContext();
    const QDateTime date = empty->date();
    show(CClipboardItemKind::recent);
    m_now = m_now.addSecs(60);

    m_presenter->pasteClipboard(0);
    EXPECT_FALSE(m_pasteboard.plainText().has_value());
    EXPECT_FALSE(m_shell.lastString().has_value());
    EXPECT_EQ(m_presenter->clipboardAt(0)->date(), date);
    EXPECT_TRUE(m_view.calls.isEmpty());
}

// A protected entry goes onto the pasteboard with the pasteboard's concealed flag set.
TEST_F(ClipboardsPresenterTest, ProtectedEntriesGoOutMarkedSecret) {
    add(QStringLiteral("hunter2"), CClipboardItemKind::protected_);
    show(CClipboardItemKind::protected_);
    m_presenter->pasteClipboard(0);
    EXPECT_EQ(m_pasteboard.plainText(), QStringLiteral("hunter2"));
    EXPECT_TRUE(m_pasteboard.isConcealed());
}

// The move changes the kind in the store and drops the row from recent in one batch. isUploaded
// stays false.
TEST_F(ClipboardsPresenterTest, MovingToSnippetsRemovesTheRowFromRecent) {
    add(QStringLiteral("a"));
    add(QStringLiteral("b"));
    show(CClipboardItemKind::recent);

    m_presenter->moveToSnippets(1);
    EXPECT_EQ(m_view.calls, (QStringList{"begin", "remove 1", "update", "end"}));
    const auto moved = stored(QStringLiteral("a"));
    EXPECT_EQ(moved->kind(), int(CClipboardItemKind::snippet));
    EXPECT_FALSE(moved->isUploaded());
    EXPECT_TRUE(m_cloud.saved.isEmpty()); // cloud sync is off
}

// With cloud on, the move queues one cloud save at once. The progress start reaches the view only
// after the event loop runs, so it follows the row batch.
TEST_F(ClipboardsPresenterTest, MovingWithCloudOnSavesToTheCloudWithProgress) {
    setSetting(UserPreferences::icloud, true);
    add(QStringLiteral("secret"));
    show(CClipboardItemKind::recent);

    m_presenter->moveToProtected(0);
    ASSERT_EQ(m_cloud.saved.size(), 1);
    processEventsFor(20);
    EXPECT_EQ(m_view.calls, (QStringList{"begin", "remove 0", "update", "end", "start"}));
    m_view.calls.clear();
    // pendingSaves holds completions the fake cloud has not yet called; calling one plays a
    // successful save, and progress stops once events run.
    m_cloud.pendingSaves.takeFirst()();
    EXPECT_TRUE(m_env.logged(QStringLiteral("Clipboard moved to protected and saved to CK")));
    processEventsFor(20);
    EXPECT_EQ(m_view.calls, (QStringList{"stop"}));
    EXPECT_EQ(stored(QStringLiteral("secret"))->kind(), int(CClipboardItemKind::protected_));
}

// With cloud on, deleting a recent entry still skips the cloud and removes it from the store
// straight away.
TEST_F(ClipboardsPresenterTest, DeletingARecentEntryNeverCallsTheCloud) {
    setSetting(UserPreferences::icloud, true);
    add(QStringLiteral("a"));
    show(CClipboardItemKind::recent);
    m_presenter->deleteClipboard(0);
    EXPECT_EQ(m_view.calls, (QStringList{"begin", "remove 0", "update", "end"}));
    EXPECT_TRUE(m_cloud.removed.isEmpty());
    EXPECT_EQ(stored(QStringLiteral("a")), nullptr);
}

// With cloud off, a snippet is deleted from the store at once without a cloud call.
TEST_F(ClipboardsPresenterTest, DeletingASnippetWithCloudOffRemovesItAtOnce) {
    add(QStringLiteral("s"), CClipboardItemKind::snippet);
    show(CClipboardItemKind::snippet);
    m_presenter->deleteClipboard(0);
    EXPECT_TRUE(m_cloud.removed.isEmpty());
    EXPECT_EQ(stored(QStringLiteral("s")), nullptr);
}

// With cloud on, deletion starts progress, hides the row and marks the entry. The entry stays
// stored until the cloud completion reports success; then the local delete runs from the event
// loop and progress stops. The second snippet shows that only the chosen entry goes.
TEST_F(ClipboardsPresenterTest, DeletingASnippetWithCloudOnWaitsForTheCloud) {
    setSetting(UserPreferences::icloud, true);
    add(QStringLiteral("keep me"), CClipboardItemKind::snippet);
    add(QStringLiteral("s"), CClipboardItemKind::snippet);
    show(CClipboardItemKind::snippet);

    m_presenter->deleteClipboard(0);
    // Hidden at once, still stored until the cloud confirms.
    EXPECT_EQ(m_view.calls, (QStringList{"start", "begin", "remove 0", "update", "end"}));
    ASSERT_NE(stored(QStringLiteral("s")), nullptr);
    EXPECT_TRUE(stored(QStringLiteral("s"))->markedForDeletion());
    ASSERT_EQ(m_cloud.removed.size(), 1);

    m_view.calls.clear();
    // The bool argument plays the cloud's result.
    m_cloud.pendingRemoves.takeFirst()(true);
    EXPECT_TRUE(m_env.logged(QStringLiteral("Clipboard deleted from iCloud true")));
    processEventsFor(20);
    EXPECT_TRUE(m_env.logged(QStringLiteral("Clipboard deleted from local")));
    EXPECT_EQ(stored(QStringLiteral("s")), nullptr);
    EXPECT_EQ(m_view.calls, (QStringList{"stop"}));
    EXPECT_NE(stored(QStringLiteral("keep me")), nullptr);
}

// On a failed cloud removal the local delete is skipped, so the entry stays stored and marked for
// deletion, hidden from lists; progress still ends with stop. A url entry goes through the same
// cloud path as a snippet.
TEST_F(ClipboardsPresenterTest, AFailedCloudDeletionLeavesTheEntryMarked) {
    setSetting(UserPreferences::icloud, true);
    add(QStringLiteral("s"), CClipboardItemKind::url);
    show(CClipboardItemKind::url);
    m_presenter->deleteClipboard(0);
    m_cloud.pendingRemoves.takeFirst()(false);
    processEventsFor(20);
    EXPECT_TRUE(m_env.logged(QStringLiteral("Clipboard deleted from iCloud false")));
    EXPECT_FALSE(m_env.logged(QStringLiteral("Clipboard deleted from local")));
    ASSERT_NE(stored(QStringLiteral("s")), nullptr);
    EXPECT_TRUE(stored(QStringLiteral("s"))->markedForDeletion());
    EXPECT_EQ(m_view.calls.last(), QStringLiteral("stop"));
}

// The presenter is destroyed before the cloud answers. The completion still deletes the entry from
// the store after the event loop runs, so it must not depend on the presenter being alive.
TEST_F(ClipboardsPresenterTest, CloudCompletionsAfterThePresenterIsGoneStillFinishTheStoreWork) {
    setSetting(UserPreferences::icloud, true);
    add(QStringLiteral("s"), CClipboardItemKind::snippet);
    show(CClipboardItemKind::snippet);
    m_presenter->deleteClipboard(0);
    m_presenter.reset();
    EXPECT_TRUE(m_env.logged(QStringLiteral("Release clipboards presenter")));
    m_cloud.pendingRemoves.takeFirst()(true);
    processEventsFor(20);
    EXPECT_EQ(stored(QStringLiteral("s")), nullptr);
}

// savePassword puts the text on the pasteboard concealed, stores it as a protected entry and, with
// cloud on, queues one save whose completion logs the result.
TEST_F(ClipboardsPresenterTest, SavedPasswordsBecomeProtectedEntries) {
    setSetting(UserPreferences::icloud, true);
    m_presenter->savePassword(QStringLiteral("Ab3dE6-fG9hJ2-kL5mN8"));
    EXPECT_EQ(m_pasteboard.plainText(), QStringLiteral("Ab3dE6-fG9hJ2-kL5mN8"));
    EXPECT_TRUE(m_pasteboard.isConcealed());
    const auto entry = stored(QStringLiteral("Ab3dE6-fG9hJ2-kL5mN8"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind(), int(CClipboardItemKind::protected_));
    ASSERT_EQ(m_cloud.pendingSaves.size(), 1);
    m_cloud.pendingSaves.takeFirst()();
    EXPECT_TRUE(m_env.logged(QStringLiteral("Clipboard saved to CK")));
}

// Searches of one or two characters keep only the 30 newest matches; longer ones return them all.
// "a" also matches "unrelated", which still gives 30. "ABC I" shows the match ignores case. "item
// 3" matches item 3 and items 30 to 39, 11 in all. Row 0 for "ab" is the newest, item 39.
TEST_F(ClipboardsPresenterTest, ShortSearchesShowOnlyTheNewestThirtyMatches) {
    for (int i = 0; i < 40; ++i) {
        add(QStringLiteral("abc item %1").arg(i));
    }
    add(QStringLiteral("unrelated"));
    struct Case {
        const char* text;
        int count;
    };
    for (const Case c :
         {Case{"a", 30}, Case{"ab", 30}, Case{"abc", 40}, Case{"ABC I", 40}, Case{"item 3", 11}}) {
        m_presenter->search(QString::fromLatin1(c.text));
        m_presenter->fetch();
        EXPECT_EQ(m_presenter->numberOfClipboards(), c.count) << c.text;
    }
    m_presenter->search(QStringLiteral("ab"));
    m_presenter->fetch();
    EXPECT_EQ(m_presenter->clipboardAt(0)->stringValue(), QStringLiteral("abc item 39"));
}

// A search covers every kind but leaves out entries marked for deletion. Its second argument
// includes protected entries when true and leaves them out when false. "MÄTCH" still finds
// "match", so case and this diacritic are ignored.
TEST_F(ClipboardsPresenterTest, SearchCoversEveryKindButNotDeletedEntriesAndHidesProtectedWhileLocked) {
    add(QStringLiteral("match recent"));
    add(QStringLiteral("match snippet"), CClipboardItemKind::snippet);
    add(QStringLiteral("match mobile"), CClipboardItemKind::mobile);
    add(QStringLiteral("match protected"), CClipboardItemKind::protected_);
    add(QStringLiteral("match deleted"), CClipboardItemKind::snippet)->setMarkedForDeletion(true);
    repo().saveContext();
    show(CClipboardItemKind::snippet);

    m_presenter->search(QStringLiteral("match"), true);
    m_presenter->fetch();
    EXPECT_EQ(texts(), (QStringList{"match protected", "match mobile", "match snippet", "match recent"}));
    EXPECT_EQ(m_presenter->kind(), CClipboardItemKind::snippet); // a search keeps the category

    m_presenter->search(QStringLiteral("MÄTCH"), false);
    m_presenter->fetch();
    EXPECT_EQ(texts(), (QStringList{"match mobile", "match snippet", "match recent"}));
}

// setUrlOpener replaces the opener with a recorder. Row 0 is the newer entry, the one with a link;
// row 1 has none and opens nothing. Only the URL itself is taken, without the words after it.
TEST_F(ClipboardsPresenterTest, OpenLinkOpensTheFirstLinkOfTheText) {
    QList<QUrl> opened;
    m_presenter->setUrlOpener([&](const QUrl& url) { opened << url; });
    add(QStringLiteral("no link here"));
    add(QStringLiteral("see https://example.org/page for more"));
    show(CClipboardItemKind::recent);
    m_presenter->openLink(0);
    m_presenter->openLink(1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(QStringLiteral("https://example.org/page")));
}

// The presenter outlives its view. The copy still adds a row to the presenter, and the view, now
// destroyed, must not be called.
TEST_F(ClipboardsPresenterTest, AGoneViewIsNotCalled) {
    auto view = std::make_unique<RecordingView>();
    ClipboardsPresenter presenter(view.get(), view.get(), services());
    presenter.setKind(CClipboardItemKind::recent);
    presenter.fetch();
    view.reset();
    copy(QStringLiteral("arrives while the view is gone")); // must not crash
    EXPECT_EQ(presenter.numberOfClipboards(), 1);
}

} // namespace
