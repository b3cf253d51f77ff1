/*
 * Checks how ClipboardIntake turns clipboard text into history entries. It covers repeated copies,
 * re-copies of older texts and snippets, Unicode normalization, link detection, splitting long
 * texts into large-data rows, concealed and ignored-application copies, unusual characters, and
 * keeping clipboard text out of the log. A frozen clock makes stored dates comparable with now.
 */
#include "CaptureFixture.h"

#include "platform/Clock.h"

namespace {

// Time moves only when the test says so.
struct ClipboardIntakeTest : CaptureFixture {
    QDateTime now = QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC);
    ClipboardIntakeTest() {
        // The hook reads the member now on every call, so each advance() is seen by the intake at
        // once.
        Clock::setNowForTesting([this] { return now; });
    }
    void advance(int seconds) { now = now.addSecs(seconds); }
};

TEST_F(ClipboardIntakeTest, SameWordTwiceRecordsOneEntry) {
    copy(QStringLiteral("hello"));
    advance(5);
    copy(QStringLiteral("hello"));
    ASSERT_EQ(items().size(), 1);
    EXPECT_EQ(items()[0]->stringValue(), QStringLiteral("hello"));
    // Both changes are logged as detected even though the store keeps a single row.
    EXPECT_EQ(env.countLogged(QStringLiteral("New clipboard detected")), 2);
}

TEST_F(ClipboardIntakeTest, CopyingAnEarlierTextAgainMovesItsEntryToTheTop) {
    copy(QStringLiteral("A"));
    advance(5);
    copy(QStringLiteral("B"));
    advance(5);
    copy(QStringLiteral("A"));
    const QList<CClipboardItemPtr> all = items();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0]->stringValue(), QStringLiteral("A"));
    // The old entry's date is refreshed to the third copy's time, start plus 10 s, which puts it
    // ahead of B in newest-first order.
    EXPECT_EQ(all[0]->date(), now);
    EXPECT_EQ(all[1]->stringValue(), QStringLiteral("B"));
}

TEST_F(ClipboardIntakeTest, TextOfAnExistingSnippetRefreshesTheSnippetOnly) {
    copy(QStringLiteral("my snippet"));
    // Turns the entry into a snippet; kind then reads 2.
    repository->moveClipboard(items()[0], CClipboardItemKind::snippet);
    advance(5);
    copy(QStringLiteral("other"));
    advance(5);
    copy(QStringLiteral("my snippet"));
    const QList<CClipboardItemPtr> all = items();
    // Only two rows remain: copying the snippet's text again refreshes the snippet's date instead
    // of adding a history entry.
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0]->stringValue(), QStringLiteral("my snippet"));
    EXPECT_EQ(all[0]->kind(), 2);
    EXPECT_EQ(all[0]->date(), now);
}

TEST_F(ClipboardIntakeTest, CanonicallyEquivalentTextCountsAsTheSame) {
    copy(QStringLiteral("caf\u00e9"));
    copy(QStringLiteral("cafe\u0301")); // e + combining acute accent
    EXPECT_EQ(items().size(), 1);
    // The second copy counts as equal, so lastString keeps the precomposed form from the first
    // copy.
    EXPECT_EQ(lastString.value(), QStringLiteral("caf\u00e9"));
}

TEST_F(ClipboardIntakeTest, AnEntryMarkedForDeletionIsNotReused) {
    copy(QStringLiteral("A"));
    items()[0]->setMarkedForDeletion(true);
    repository->saveContext();
    copy(QStringLiteral("B"));
    copy(QStringLiteral("A"));
    int withA = 0;
    for (const CClipboardItemPtr& item : items()) {
        withA += item->stringValue() == QStringLiteral("A") ? 1 : 0;
    }
    // The entry marked for deletion is not moved to the top; a second row holding A is created
    // instead.
    EXPECT_EQ(withA, 2);
}

TEST_F(ClipboardIntakeTest, KindFollowsLinksInTheText) {
    copy(QStringLiteral("see https://example.org/page for details"));
    copy(QStringLiteral("just some plain words"));
    const QList<CClipboardItemPtr> all = items();
    ASSERT_EQ(all.size(), 2);
    // items() is newest first, so all[1] is the text containing a link (kind 1) and all[0] is the
    // plain text (kind 0).
    EXPECT_EQ(all[1]->kind(), 1);
    EXPECT_EQ(all[0]->kind(), 0);
}

TEST_F(ClipboardIntakeTest, TextsAboveFiveThousandCharactersAreSplitOff) {
    const QString rtf = QStringLiteral("{\\rtf1 x}");
    // Exactly 5000 characters stays inline together with its rtf; 5001 crosses the limit.
    copy(QString(5000, QLatin1Char('a')), rtf);
    copy(QString(5001, QLatin1Char('b')), rtf);
    const QList<CClipboardItemPtr> all = items();
    ASSERT_EQ(all.size(), 2);
    EXPECT_FALSE(all[1]->hasLargeData());
    EXPECT_EQ(all[1]->stringValue()->size(), 5000);
    EXPECT_EQ(all[1]->rtfValue(), rtf);
    EXPECT_TRUE(all[0]->hasLargeData());
    // The split entry keeps a 201-character preview and no rtf. The full text and the rtf move to
    // a large-data row that shares the entry's id.
    EXPECT_EQ(all[0]->stringValue()->size(), 201);
    EXPECT_FALSE(all[0]->rtfValue().has_value());
    const auto large = largeData();
    ASSERT_EQ(large.size(), 1);
    EXPECT_EQ(large[0]->id(), all[0]->id());
    EXPECT_EQ(large[0]->stringValue(), QString(5001, QLatin1Char('b')));
    EXPECT_EQ(large[0]->rtfValue(), rtf);
}

TEST_F(ClipboardIntakeTest, FiveThousandFlagsAreNotLarge) {
    QString flags;
    for (int i = 0; i < 5000; ++i) {
        // Each flag is two regional-indicator code points, four UTF-16 units. The total is 20,000
        // units and 10,000 code points, yet the text is not large, so the limit is counted in
        // neither of those units.
        flags += QStringLiteral("\U0001F1EB\U0001F1F7");
    }
    copy(flags);
    ASSERT_EQ(items().size(), 1);
    EXPECT_FALSE(items()[0]->hasLargeData());
}

TEST_F(ClipboardIntakeTest, LargeTextCopiedAgainAfterAnotherMakesASecondEntry) {
    const QString large(6000, QLatin1Char('z'));
    copy(large);
    copy(QStringLiteral("between"));
    copy(large);
    // Unlike the short text at 335, a large text copied again gets a new entry and a new
    // large-data row.
    EXPECT_EQ(items().size(), 3);
    EXPECT_EQ(largeData().size(), 2);
}

TEST_F(ClipboardIntakeTest, FiftyMegabyteTextBecomesOneLargeEntry) {
    const QString huge(50 * 1024 * 1024, QLatin1Char('q'));
    copy(huge);
    ASSERT_EQ(items().size(), 1);
    EXPECT_TRUE(items()[0]->hasLargeData());
    const auto large = largeData();
    ASSERT_EQ(large.size(), 1);
    EXPECT_EQ(large[0]->stringValue()->size(), huge.size());
    // 52,428,800 characters, equal to lastString, so nothing is stored or compared against the
    // store.
    copy(huge); // same text again: nothing to do
    EXPECT_EQ(items().size(), 1);
}

// Clipboards without a usable text record nothing and leave lastString alone.
TEST_F(ClipboardIntakeTest, NothingIsRecordedWithoutText) {
    struct Case {
        const char* name;
        std::optional<QString> text;
        std::optional<QString> rtf;
    };
    const Case cases[] = {
        {"image only (no text, no rtf)", std::nullopt, std::nullopt},
        {"rtf only", std::nullopt, QStringLiteral("{\\rtf1 bold}")},
        {"empty text", QString(), std::nullopt},
        {"empty text with rtf", QString(), QStringLiteral("{\\rtf1 }")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        copy(c.text, c.rtf);
        EXPECT_TRUE(items().isEmpty());
        // Nothing is ever recorded across these cases, so lastString stays unset throughout.
        EXPECT_FALSE(lastString.value().has_value());
    }
}

TEST_F(ClipboardIntakeTest, PasswordManagerSecretsNeverEnterTheHistory) {
    const QString secret = QStringLiteral("hunter2-secret-value");
    copy(secret, std::nullopt, /*concealed=*/true);
    EXPECT_TRUE(items().isEmpty());
    // Remembered in memory so that the poll does not report it again on every tick.
    EXPECT_EQ(lastString.value(), secret);
    copy(secret, std::nullopt, true);
    EXPECT_TRUE(items().isEmpty());
    for (const QString& line : env.logLines()) {
        // The log never contains the concealed text, not even on the repeat.
        EXPECT_FALSE(line.contains(secret));
    }
    // The next ordinary copy is recorded as usual.
    copy(QStringLiteral("ordinary"));
    EXPECT_EQ(items().size(), 1);
}

TEST_F(ClipboardIntakeTest, CopiesFromIgnoredApplicationsAreNotTakenIn) {
    // Matched case-insensitively against either the instance or the class name:
    // "Org.Gnome.Terminal" matches the listed "org.gnome.Terminal".
    intake.setIgnoredApplications({QStringLiteral("keepassxc"), QStringLiteral("org.gnome.Terminal")});
    const QStringList keepass{QStringLiteral("keepassxc"), QStringLiteral("KeePassXC")};
    struct Case {
        const char* name;
        QStringList owner;
        bool recorded;
    };
    const Case cases[] = {
        {"instance name listed", keepass, false},
        {"class name listed, other case",
         {QStringLiteral("gnome-terminal-server"), QStringLiteral("Org.Gnome.Terminal")},
         false},
        {"other application", {QStringLiteral("gedit"), QStringLiteral("Gedit")}, true},
        {"owner unknown", {}, true},
    };
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the log makes logged() reflect only this case's copy.
        env.clearLog();
        // The case name keeps each text distinct, so no case is deduplicated against the one
        // before.
        copy(QStringLiteral("copied in ") + QString::fromLatin1(c.name), std::nullopt, false, c.owner);
        expected += c.recorded ? 1 : 0;
        EXPECT_EQ(items().size(), expected);
        EXPECT_EQ(env.logged(QStringLiteral("Clipboard copied from an ignored application: not recorded")),
                  !c.recorded);
    }
    // The text is remembered all the same, so that polling does not look at it again.
    copy(QStringLiteral("from the password manager"), std::nullopt, false, keepass);
    EXPECT_EQ(lastString.value(), QStringLiteral("from the password manager"));
    EXPECT_EQ(items().size(), expected);
}

TEST_F(ClipboardIntakeTest, OddCharactersAreStoredWithoutLoss) {
    struct Case {
        const char* name;
        QString text;
    };
    // Unpaired surrogates are not valid UTF-16 on their own; the text must still round-trip
    // through the store and the comparison with lastString.
    const QChar loneHigh(static_cast<char16_t>(0xD800));
    const QChar loneLow(static_cast<char16_t>(0xDC00));
    const Case cases[] = {
        {"NUL inside", QStringLiteral("before") + QChar(u'\0') + QStringLiteral("after")},
        {"lone high surrogate", QStringLiteral("x") + loneHigh + QStringLiteral("y")},
        {"lone low surrogate at the end", QStringLiteral("tail") + loneLow},
    };
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        copy(c.text);
        ++expected;
        ASSERT_EQ(items().size(), expected);
        copy(c.text); // again: equals lastString, no second entry
        EXPECT_EQ(items().size(), expected);
    }
    // last() is the oldest entry, the NUL case. Its text still begins with "before" after storage.
    EXPECT_EQ(items().last()->stringValue()->startsWith(QStringLiteral("before")), true);
}

TEST_F(ClipboardIntakeTest, ClipboardTextNeverReachesTheLog) {
    const QString marker = QStringLiteral("zz-marker-zz");
    copy(marker);
    copy(marker + QStringLiteral(" https://example.org"));
    // The marker appears in a plain text, in a text containing a link, and at the end of a text
    // long enough to be split off.
    copy(QString(6000, QLatin1Char('m')) + marker);
    for (const QString& line : env.logLines()) {
        EXPECT_FALSE(line.contains(marker)) << line.toStdString();
    }
}

} // namespace
