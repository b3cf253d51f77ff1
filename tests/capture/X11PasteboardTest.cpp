#include "platform/x11/X11Pasteboard.h"
#include "TestSupport.h"
#include "X11TestTools.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct X11PasteboardTest : ::testing::Test {
    TestEnvironment env;
    X11TestTools tools;
    X11Pasteboard pasteboard;
    QSignalSpy changes{&pasteboard, &Pasteboard::contentsChanged};

    X11PasteboardTest() {
        // Whatever the clipboard held before this test is read first.
        waitUntil([&] { return !pasteboard.isReading(); }, 5000);
        changes.clear();
    }

    // Waits until the clipboard change has reached the pasteboard.
    bool waitForText(const std::optional<QString>& expected) {
        return waitUntil([&] { return pasteboard.plainText() == expected && !pasteboard.isReading(); },
                         10000);
    }
    // Waits for the read of a new owner's contents to end, the first read after `before`
    // reads (the owner is started in between, with the event loop running).
    bool waitForReadAfter(qsizetype before) {
        return waitUntil([&] { return changes.size() > before; }, 10000);
    }
};

TEST_F(X11PasteboardTest, ReadsEachNewOwnerOnceAndServesTheContentsUntilTheNextChange) {
    ASSERT_NE(tools.xclip("first text"), nullptr);
    ASSERT_TRUE(waitForText(QStringLiteral("first text")));
    EXPECT_EQ(changes.size(), 1);
    const quint64 fetches = pasteboard.fetchCount();
    for (int tick = 0; tick < 10; ++tick) {
        EXPECT_EQ(pasteboard.plainText(), QStringLiteral("first text"));
        EXPECT_FALSE(pasteboard.rtfText().has_value());
        EXPECT_FALSE(pasteboard.isConcealed());
        processEventsFor(20);
    }
    EXPECT_EQ(pasteboard.fetchCount(), fetches);
    EXPECT_EQ(changes.size(), 1);

    // The same text copied again (a new owner) is read again.
    const qsizetype reads = changes.size();
    ASSERT_NE(tools.xclip("first text"), nullptr);
    ASSERT_TRUE(waitForReadAfter(reads));
    EXPECT_EQ(pasteboard.fetchCount(), fetches + 1);
    EXPECT_EQ(pasteboard.plainText(), QStringLiteral("first text"));
}

TEST_F(X11PasteboardTest, TextArrivesIntactWholeOrInPieces) {
    const QString utf8 = QStringLiteral("grüße \u00e9\u0301 \U0001F600 \u4e2d\u6587");
    QString large;
    for (int i = 0; large.size() < 300 * 1024; ++i) {
        large += QStringLiteral("line %1 \u00e9\n").arg(i);
    }
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(large.toUtf8());
    file.flush();
    const struct {
        const char* name;
        QStringList arguments;
        QString expected;
    } cases[] = {
        {"UTF-8 in one piece", {QStringLiteral("--text"), utf8}, utf8},
        {"UTF-8 incrementally", {QStringLiteral("--text"), utf8, QStringLiteral("--incr")}, utf8},
        {"300 KB, incrementally as toolkits send it",
         {QStringLiteral("--text-file"), file.fileName()},
         large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(tools.owner(c.arguments), nullptr);
        EXPECT_TRUE(waitForText(c.expected));
    }
    ASSERT_NE(tools.xclip(utf8.toUtf8()), nullptr);
    EXPECT_TRUE(waitForText(utf8));
}

// RTF is asked for only once the text arrived: a clipboard with RTF only reads as nothing.
TEST_F(X11PasteboardTest, RtfComesWithTheTextOnly) {
    ASSERT_NE(tools.owner({QStringLiteral("--text"), QStringLiteral("styled"), QStringLiteral("--rtf"),
                           QStringLiteral("{\\rtf1 styled}")}),
              nullptr);
    ASSERT_TRUE(waitForText(QStringLiteral("styled")));
    EXPECT_EQ(pasteboard.rtfText(), QStringLiteral("{\\rtf1 styled}"));

    const qsizetype reads = changes.size();
    ASSERT_NE(tools.xclip("{\\rtf1\\ansi {\\b bold} text}", QStringLiteral("text/rtf")), nullptr);
    ASSERT_TRUE(waitForReadAfter(reads));
    EXPECT_FALSE(pasteboard.plainText().has_value());
    EXPECT_FALSE(pasteboard.rtfText().has_value());
}

TEST_F(X11PasteboardTest, PasswordManagerHintMarksTheContentsConcealed) {
    for (const QString& hint :
         {QStringLiteral("x-kde-passwordManagerHint"), QStringLiteral("text/x-kde-passwordManagerHint")}) {
        SCOPED_TRACE(hint.toStdString());
        ASSERT_NE(
            tools.owner({QStringLiteral("--text"), QStringLiteral("pw-") + hint, QStringLiteral("--rtf"),
                         QStringLiteral("{\\rtf1 pw}"), QStringLiteral("--hint"), hint}),
            nullptr);
        ASSERT_TRUE(waitForText(QStringLiteral("pw-") + hint));
        EXPECT_TRUE(pasteboard.isConcealed());
        EXPECT_FALSE(pasteboard.rtfText().has_value()); // nothing more of a secret is read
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

    // Clearing and writing at once: the notifications that follow change nothing.
    pasteboard.clearContents();
    pasteboard.setPlainText(QStringLiteral("plain"));
    processEventsFor(200);
    EXPECT_EQ(pasteboard.plainText(), QStringLiteral("plain"));
    EXPECT_FALSE(pasteboard.isConcealed());
    EXPECT_TRUE(changes.isEmpty());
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

// An owner that does not answer costs its own read, which ends after 2 s, and nothing else:
// the event loop runs on meanwhile, and the next owner is read normally.
TEST_F(X11PasteboardTest, OwnerThatDoesNotAnswerNeverHoldsUpTheEventLoop) {
    const struct {
        const char* name;
        QStringList arguments;
    } cases[] = {
        {"silent owner", {QStringLiteral("--hang")}},
        {"answers the target list only",
         {QStringLiteral("--text"), QStringLiteral("t"), QStringLiteral("--targets-only")}},
        {"stalls an incremental transfer",
         {QStringLiteral("--text"), QString(6000, QLatin1Char('s')), QStringLiteral("--stall-incr")}},
    };
    ASSERT_NE(tools.xclip("before"), nullptr);
    ASSERT_TRUE(waitForText(QStringLiteral("before")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env.clearLog();
        QTimer ticker;
        int ticks = 0;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        const qsizetype reads = changes.size();
        ASSERT_NE(tools.owner(c.arguments), nullptr);
        EXPECT_TRUE(waitUntil([&] { return pasteboard.isReading(); }, 1000));
        ASSERT_TRUE(waitForReadAfter(reads));
        // About 200 ticks in 2 s; a blocked loop would have given a handful.
        EXPECT_GT(ticks, 60);
        EXPECT_TRUE(env.logged(QStringLiteral("Clipboard owner did not answer within 2 s")));
        EXPECT_FALSE(pasteboard.plainText().has_value()); // neither the old text nor a part
    }
    ASSERT_NE(tools.xclip("after the hang"), nullptr);
    EXPECT_TRUE(waitForText(QStringLiteral("after the hang")));
}

TEST_F(X11PasteboardTest, ContentsOverTheSizeLimitAreNotRead) {
    pasteboard.setSizeLimit(8000);
    const struct {
        const char* name;
        QStringList arguments;
    } cases[] = {
        {"in one piece", {QStringLiteral("--text"), QString(9000, QLatin1Char('a'))}},
        {"incrementally, the size announced",
         {QStringLiteral("--text"), QString(9000, QLatin1Char('b')), QStringLiteral("--incr")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env.clearLog();
        const qsizetype reads = changes.size();
        ASSERT_NE(tools.owner(c.arguments), nullptr);
        ASSERT_TRUE(waitForReadAfter(reads));
        EXPECT_FALSE(pasteboard.plainText().has_value());
        EXPECT_TRUE(
            env.loggedStartingWith(QStringLiteral("Clipboard text of 9000 bytes is over the size limit")))
            << env.logLines().join(QLatin1Char('\n')).toStdString();
    }
    ASSERT_NE(tools.owner({QStringLiteral("--text"), QString(8000, QLatin1Char('c'))}), nullptr);
    EXPECT_TRUE(waitForText(QString(8000, QLatin1Char('c'))));
}

TEST_F(X11PasteboardTest, OwnerApplicationIsNamedByItsWindowClass) {
    const struct {
        const char* name;
        QStringList arguments;
        QStringList expected;
    } cases[] = {
        {"class on the owner window",
         {QStringLiteral("--wm-class"), QStringLiteral("keepassxc,KeePassXC")},
         {QStringLiteral("keepassxc"), QStringLiteral("KeePassXC")}},
        {"class on another window of the same program",
         {QStringLiteral("--class-window"), QStringLiteral("gnome-terminal-server,Gnome-terminal")},
         {QStringLiteral("gnome-terminal-server"), QStringLiteral("Gnome-terminal")}},
        {"no class anywhere", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(
            tools.owner(QStringList{QStringLiteral("--text"), QString::fromLatin1(c.name)} + c.arguments),
            nullptr);
        ASSERT_TRUE(waitForText(QString::fromLatin1(c.name)));
        EXPECT_EQ(pasteboard.ownerApplication(), c.expected);
    }
}

struct X11MouseSelectionTest : ::testing::Test {
    X11TestTools tools;
    X11Pasteboard selection{X11Pasteboard::Selection::Mouse};
    QSignalSpy changes{&selection, &Pasteboard::contentsChanged};

    X11MouseSelectionTest() {
        waitUntil([&] { return !selection.isReading(); }, 5000);
        changes.clear();
    }
    ~X11MouseSelectionTest() override {
        X11TestTools::xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    }

    static bool send(QProcess* owner, const QByteArray& command) {
        owner->write(command + '\n');
        return waitUntil([&] { return owner->readAllStandardOutput().contains("ok"); }, 5000);
    }
};

// Dragged across a text, the selection grows with every character, and programs either
// take the selection again each time or only change what they serve: it is read once,
// after the button is released.
TEST_F(X11MouseSelectionTest, SelectionGrowingWhileTheButtonIsHeldIsReadOnceWhenReleased) {
    ASSERT_TRUE(
        X11TestTools::xdotool({QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("300")}));
    ASSERT_TRUE(X11TestTools::xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    QProcess* owner = tools.owner({QStringLiteral("--selection"), QStringLiteral("primary"),
                                   QStringLiteral("--text"), QStringLiteral("h"), QStringLiteral("--stdin")});
    ASSERT_NE(owner, nullptr);
    for (const char* step :
         {"text he", "own", "text hel", "text hello", "own", "text hello w", "text hello world"}) {
        ASSERT_TRUE(send(owner, step));
        processEventsFor(120);
    }
    processEventsFor(400); // long past the moment a selection counts as settled
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_TRUE(selection.isReading());

    ASSERT_TRUE(X11TestTools::xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    ASSERT_TRUE(waitUntil([&] { return !changes.isEmpty(); }, 5000));
    EXPECT_EQ(selection.plainText(), QStringLiteral("hello world"));
    processEventsFor(400);
    EXPECT_EQ(changes.size(), 1);
}

// Extended from the keyboard (Shift+arrows), the selection changes owner in quick steps
// without a button: it is read once it stops changing.
TEST_F(X11MouseSelectionTest, SelectionChangingInQuickStepsIsReadOnceItSettles) {
    QProcess* owner = tools.owner({QStringLiteral("--selection"), QStringLiteral("primary"),
                                   QStringLiteral("--text"), QStringLiteral("w"), QStringLiteral("--stdin")});
    ASSERT_NE(owner, nullptr);
    for (const char* step : {"text wo", "own", "text wor", "own", "text word", "own"}) {
        ASSERT_TRUE(send(owner, step));
        processEventsFor(30);
    }
    ASSERT_TRUE(waitUntil([&] { return !changes.isEmpty(); }, 5000));
    EXPECT_EQ(selection.plainText(), QStringLiteral("word"));
    processEventsFor(400);
    EXPECT_EQ(changes.size(), 1);
}

} // namespace
