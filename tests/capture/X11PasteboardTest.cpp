#include "platform/x11/X11Pasteboard.h"
#include "TestSupport.h"
#include "X11TestTools.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

struct X11PasteboardTest : ::testing::Test {
    X11TestTools tools;
    X11Pasteboard pasteboard;

    // Waits until the clipboard change has reached the pasteboard.
    bool waitForText(const std::optional<QString>& expected) {
        return waitUntil([&] { return pasteboard.plainText() == expected; }, 10000);
    }
};

TEST_F(X11PasteboardTest, ReadsTextOnceAndServesItFromTheCacheUntilTheOwnerChanges) {
    ASSERT_NE(tools.xclip("first text"), nullptr);
    ASSERT_TRUE(waitForText(QStringLiteral("first text")));
    const quint64 fetches = pasteboard.fetchCount();
    for (int tick = 0; tick < 10; ++tick) {
        EXPECT_EQ(pasteboard.plainText(), QStringLiteral("first text"));
        EXPECT_FALSE(pasteboard.rtfText().has_value());
        EXPECT_FALSE(pasteboard.isConcealed());
        processEventsFor(20);
    }
    EXPECT_EQ(pasteboard.fetchCount(), fetches);

    // The same text copied again (a new owner) is fetched again.
    ASSERT_NE(tools.xclip("first text"), nullptr);
    EXPECT_TRUE(waitUntil([&] {
        pasteboard.plainText();
        return pasteboard.fetchCount() == fetches + 1;
    }));
    EXPECT_EQ(pasteboard.plainText(), QStringLiteral("first text"));
}

TEST_F(X11PasteboardTest, Utf8TextArrivesIntact) {
    const QString text = QStringLiteral("grüße \u00e9\u0301 \U0001F600 \u4e2d\u6587");
    ASSERT_NE(tools.xclip(text.toUtf8()), nullptr);
    EXPECT_TRUE(waitForText(text));
}

TEST_F(X11PasteboardTest, RtfOnlyClipboardHasNoPlainText) {
    const QByteArray rtf = "{\\rtf1\\ansi {\\b bold} text}";
    ASSERT_NE(tools.xclip(rtf, QStringLiteral("text/rtf")), nullptr);
    ASSERT_TRUE(waitUntil([&] { return pasteboard.rtfText() == QString::fromLatin1(rtf); }, 10000));
    EXPECT_FALSE(pasteboard.plainText().has_value());
}

TEST_F(X11PasteboardTest, TextWithRtfFromAnotherProgram) {
    ASSERT_NE(tools.owner({QStringLiteral("--text"), QStringLiteral("styled"), QStringLiteral("--rtf"),
                           QStringLiteral("{\\rtf1 styled}")}),
              nullptr);
    ASSERT_TRUE(waitForText(QStringLiteral("styled")));
    EXPECT_EQ(pasteboard.rtfText(), QStringLiteral("{\\rtf1 styled}"));
}

TEST_F(X11PasteboardTest, PasswordManagerHintMarksTheContentsConcealed) {
    for (const QString& hint :
         {QStringLiteral("x-kde-passwordManagerHint"), QStringLiteral("text/x-kde-passwordManagerHint")}) {
        SCOPED_TRACE(hint.toStdString());
        ASSERT_NE(tools.owner({QStringLiteral("--text"), QStringLiteral("pw-") + hint,
                               QStringLiteral("--hint"), hint}),
                  nullptr);
        ASSERT_TRUE(waitForText(QStringLiteral("pw-") + hint));
        EXPECT_TRUE(pasteboard.isConcealed());
    }
    ASSERT_NE(tools.xclip("not secret"), nullptr);
    ASSERT_TRUE(waitForText(QStringLiteral("not secret")));
    EXPECT_FALSE(pasteboard.isConcealed());
}

TEST_F(X11PasteboardTest, OwnWritesAreSeenAtOnceAndByOtherPrograms) {
    pasteboard.setPlainText(QStringLiteral("written by zeraz"), /*concealed=*/true);
    EXPECT_TRUE(QGuiApplication::clipboard()->ownsClipboard());
    EXPECT_EQ(pasteboard.plainText(), QStringLiteral("written by zeraz"));
    EXPECT_TRUE(pasteboard.isConcealed());
    EXPECT_EQ(X11TestTools::readClipboard(), QByteArray("written by zeraz"));
    EXPECT_EQ(X11TestTools::readClipboard(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));

    pasteboard.setPlainText(QStringLiteral("plain"));
    EXPECT_FALSE(pasteboard.isConcealed());
    pasteboard.clearContents();
    EXPECT_FALSE(pasteboard.plainText().has_value());
}

TEST_F(X11PasteboardTest, OwnerThatExitsLeavesAnEmptyClipboard) {
    QProcess* xclip = tools.xclip("short-lived");
    ASSERT_NE(xclip, nullptr);
    ASSERT_TRUE(waitForText(QStringLiteral("short-lived")));
    xclip->kill();
    xclip->waitForFinished(5000);
    EXPECT_TRUE(waitForText(std::nullopt));
}

// An owner that never answers costs one bounded wait per change of owner, not one per poll.
TEST_F(X11PasteboardTest, OwnerThatNeverAnswersDoesNotBlockEveryPoll) {
    ASSERT_NE(tools.owner({QStringLiteral("--hang")}), nullptr);
    processEventsFor(200);                            // let the change of owner arrive
    EXPECT_FALSE(pasteboard.plainText().has_value()); // waits for Qt's clipboard timeout once
    const quint64 fetches = pasteboard.fetchCount();
    for (int tick = 0; tick < 5; ++tick) {
        EXPECT_FALSE(pasteboard.plainText().has_value());
    }
    EXPECT_EQ(pasteboard.fetchCount(), fetches);

    // The next owner is read normally.
    ASSERT_NE(tools.xclip("after the hang"), nullptr);
    EXPECT_TRUE(waitForText(QStringLiteral("after the hang")));
}

} // namespace
