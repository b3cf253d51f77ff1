#include "platform/wayland/WaylandPasteboard.h"
#include "TestSupport.h"
#include "WaylandTestTools.h"
#include "platform/wayland/WaylandConnection.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The clipboard of the private headless sway, read and written through data-control.
struct WaylandPasteboardTest : ::testing::Test {
    TestEnvironment env;
    WaylandTestTools tools;
    std::unique_ptr<WaylandPasteboard> pasteboard;
    int changes = 0;

    void SetUp() override {
        const QString missing = WaylandTestTools::missing();
        if (!missing.isEmpty()) {
            if (qEnvironmentVariable("CI") == QLatin1String("true")) {
                FAIL() << missing.toStdString();
            }
            GTEST_SKIP() << missing.toStdString();
        }
        open();
    }

    void open(WaylandPasteboard::Limits limits = {}) {
        pasteboard.reset();
        std::unique_ptr<WaylandConnection> connection = WaylandConnection::open(WaylandTestTools::display());
        ASSERT_NE(connection, nullptr);
        ASSERT_NE(connection->dataControlManager(), nullptr);
        pasteboard = std::make_unique<WaylandPasteboard>(std::move(connection), limits);
        QObject::connect(pasteboard.get(), &WaylandPasteboard::contentsChanged, [this] { ++changes; });
        // The clipboard as it was when we connected has been read.
        processEventsFor(200);
        changes = 0;
    }

    bool waitForChanges(int count, int timeoutMs = 10000) {
        return waitUntil([&] { return changes >= count; }, timeoutMs);
    }
};

TEST_F(WaylandPasteboardTest, EachCopyIsAnnouncedAndItsTextRead) {
    struct Case {
        const char* name;
        QByteArray text;
        QString type; // as wl-copy offers it; empty: its usual set of text types
    };
    const Case cases[] = {
        {"plain words", "hello wayland", {}},
        {"UTF-8 with combining marks and emoji",
         QStringLiteral("grüße e\u0301 \U0001F600 \u4e2d\u6587").toUtf8(),
         {}},
        {"several lines", "first line\nsecond line\n", {}},
        {"text/plain without a charset", "bare text/plain", QStringLiteral("text/plain")},
        {"only UTF8_STRING", "x11 style", QStringLiteral("UTF8_STRING")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = changes;
        ASSERT_NE(tools.wlCopy(c.text, c.type), nullptr);
        ASSERT_TRUE(waitForChanges(before + 1));
        EXPECT_EQ(changes, before + 1);
        EXPECT_EQ(pasteboard->plainText(), QString::fromUtf8(c.text));
        EXPECT_FALSE(pasteboard->rtfText().has_value());
        EXPECT_FALSE(pasteboard->isConcealed());
    }
}

// Until the contents offered before connecting are known, the clipboard counts as being
// read; then they are announced like any other (the application object takes them as the
// last text, not as a copy).
TEST_F(WaylandPasteboardTest, ContentsOfferedBeforeConnectingAreReadAndAnnounced) {
    ASSERT_NE(tools.wlCopy("already there"), nullptr);
    ASSERT_TRUE(waitUntil([] { return WaylandTestTools::wlPaste() == QByteArray("already there"); }));
    pasteboard.reset();
    std::unique_ptr<WaylandConnection> connection = WaylandConnection::open(WaylandTestTools::display());
    ASSERT_NE(connection, nullptr);
    pasteboard = std::make_unique<WaylandPasteboard>(std::move(connection), WaylandPasteboard::Limits{});
    EXPECT_TRUE(pasteboard->isReading());
    changes = 0;
    QObject::connect(pasteboard.get(), &WaylandPasteboard::contentsChanged, [this] { ++changes; });
    ASSERT_TRUE(waitForChanges(1));
    EXPECT_EQ(pasteboard->plainText(), QStringLiteral("already there"));
    EXPECT_FALSE(pasteboard->isReading());
    processEventsFor(100);
    EXPECT_EQ(changes, 1);
}

TEST_F(WaylandPasteboardTest, PasswordManagerHintKeepsTheTextOut) {
    struct Case {
        const char* name;
        QString hintType;
        QString hint;
        bool concealed;
    };
    const Case cases[] = {
        {"x-kde-passwordManagerHint", QStringLiteral("x-kde-passwordManagerHint"), QStringLiteral("secret"),
         true},
        {"text/x-kde-passwordManagerHint", QStringLiteral("text/x-kde-passwordManagerHint"),
         QStringLiteral("secret\n"), true},
        {"a hint that is not secret", QStringLiteral("x-kde-passwordManagerHint"), QStringLiteral("public"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = changes;
        ASSERT_NE(tools.owner({QStringLiteral("--offer"), c.hintType, c.hint, QStringLiteral("--offer"),
                               QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("hunter2")}),
                  nullptr);
        ASSERT_TRUE(waitForChanges(before + 1));
        EXPECT_EQ(pasteboard->isConcealed(), c.concealed);
        if (c.concealed) {
            // The secret is never read into this process.
            EXPECT_FALSE(pasteboard->plainText().has_value());
        } else {
            EXPECT_EQ(pasteboard->plainText(), QStringLiteral("hunter2"));
        }
    }
}

TEST_F(WaylandPasteboardTest, TextComesWithItsRtf) {
    ASSERT_NE(tools.owner({QStringLiteral("--offer"), QStringLiteral("text/rtf"),
                           QStringLiteral("{\\rtf1 {\\b styled}}"), QStringLiteral("--offer"),
                           QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("styled")}),
              nullptr);
    ASSERT_TRUE(waitForChanges(1));
    EXPECT_EQ(pasteboard->plainText(), QStringLiteral("styled"));
    EXPECT_EQ(pasteboard->rtfText(), QStringLiteral("{\\rtf1 {\\b styled}}"));
}

TEST_F(WaylandPasteboardTest, TenMegabyteOfferIsReadCompletely) {
    constexpr int size = 10 * 1024 * 1024;
    ASSERT_NE(tools.owner({QStringLiteral("--size"), QString::number(size)}), nullptr);
    ASSERT_TRUE(waitForChanges(1, 30000));
    const std::optional<QString> text = pasteboard->plainText();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->size(), size);
    EXPECT_TRUE(text->startsWith(QStringLiteral("abcdefghijklmnopqrstuvwxyzabc")));
    EXPECT_TRUE(text->endsWith(QStringLiteral("END")));
}

TEST_F(WaylandPasteboardTest, OfferLargerThanTheLimitIsNotTakenIn) {
    open({.maxBytes = 1024 * 1024, .timeoutMs = 2000});
    ASSERT_NE(tools.owner({QStringLiteral("--size"), QString::number(2 * 1024 * 1024)}), nullptr);
    ASSERT_TRUE(waitForChanges(1));
    EXPECT_FALSE(pasteboard->plainText().has_value());
    EXPECT_TRUE(env.logged(QStringLiteral("Clipboard contents larger than 1 MB: not read")));
    // Exactly at the limit is still read.
    ASSERT_NE(tools.owner({QStringLiteral("--size"), QString::number(1024 * 1024)}), nullptr);
    ASSERT_TRUE(waitForChanges(2));
    EXPECT_EQ(pasteboard->plainText()->size(), 1024 * 1024);
}

TEST_F(WaylandPasteboardTest, OwnerThatNeverWritesHoldsNothingUp) {
    open({.maxBytes = 64 * 1024 * 1024, .timeoutMs = 300});
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    ASSERT_NE(tools.owner({QStringLiteral("--stall"), QStringLiteral("--offer"),
                           QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("never sent")}),
              nullptr);
    // The event loop keeps running while the owner is silent, and the read is given up.
    ASSERT_TRUE(waitForChanges(1));
    EXPECT_GT(ticks, 10);
    EXPECT_FALSE(pasteboard->plainText().has_value());
    EXPECT_TRUE(env.logged(QStringLiteral("Clipboard owner stopped sending its data: clipboard not read")));

    // The next copy is read as usual.
    ASSERT_NE(tools.wlCopy("after the silent one"), nullptr);
    ASSERT_TRUE(waitForChanges(2));
    EXPECT_EQ(pasteboard->plainText(), QStringLiteral("after the silent one"));
}

TEST_F(WaylandPasteboardTest, NewCopyDoesNotWaitForASilentOwner) {
    open({.maxBytes = 64 * 1024 * 1024, .timeoutMs = 60000});
    ASSERT_NE(tools.owner({QStringLiteral("--stall"), QStringLiteral("--offer"),
                           QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("never sent")}),
              nullptr);
    processEventsFor(100);
    ASSERT_NE(tools.wlCopy("next copy"), nullptr);
    // Long before the silent owner's read would be given up.
    ASSERT_TRUE(waitForChanges(1, 10000));
    EXPECT_EQ(pasteboard->plainText(), QStringLiteral("next copy"));
    processEventsFor(100);
    EXPECT_EQ(changes, 1);
}

TEST_F(WaylandPasteboardTest, WrittenTextIsPastedByOtherApplications) {
    const QString text = QStringLiteral("from zeraz \u2713 \U0001F600");
    pasteboard->setPlainText(text);
    EXPECT_EQ(pasteboard->plainText(), text);
    for (const QString& type : {QString(), QStringLiteral("text/plain;charset=utf-8"),
                                QStringLiteral("text/plain"), QStringLiteral("UTF8_STRING")}) {
        SCOPED_TRACE(type.toStdString());
        EXPECT_EQ(WaylandTestTools::wlPaste(type), text.toUtf8());
    }
    EXPECT_FALSE(WaylandTestTools::wlPaste(QStringLiteral("x-kde-passwordManagerHint")).has_value());
    // Our own selection is not announced as a copy.
    processEventsFor(100);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(pasteboard->plainText(), text);

    pasteboard->setPlainText(QStringLiteral("generated password"), /*concealed=*/true);
    EXPECT_EQ(WaylandTestTools::wlPaste(), QByteArray("generated password"));
    EXPECT_EQ(WaylandTestTools::wlPaste(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    EXPECT_TRUE(pasteboard->isConcealed());
    EXPECT_EQ(changes, 0);
}

TEST_F(WaylandPasteboardTest, AnotherCopyTakesOverFromOurs) {
    pasteboard->setPlainText(QStringLiteral("ours"));
    ASSERT_EQ(WaylandTestTools::wlPaste(), QByteArray("ours"));
    ASSERT_NE(tools.wlCopy("theirs"), nullptr);
    ASSERT_TRUE(waitForChanges(1));
    EXPECT_EQ(pasteboard->plainText(), QStringLiteral("theirs"));
    EXPECT_EQ(WaylandTestTools::wlPaste(), QByteArray("theirs"));
    // And ours again.
    pasteboard->setPlainText(QStringLiteral("ours again"));
    EXPECT_EQ(WaylandTestTools::wlPaste(), QByteArray("ours again"));
}

TEST_F(WaylandPasteboardTest, LargeTextSurvivesAReaderThatLeavesEarly) {
    QString text(8 * 1024 * 1024, QLatin1Char('z'));
    text += QStringLiteral("tail");
    pasteboard->setPlainText(text);
    // A reader that takes a few bytes and closes its end: our write fails, nothing else.
    QProcess early;
    early.setProcessEnvironment(WaylandTestTools::environment());
    early.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("wl-paste | head -c 4")});
    ASSERT_TRUE(waitUntil([&] { return early.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(early.readAllStandardOutput(), QByteArray("zzzz"));
    const std::optional<QByteArray> pasted = WaylandTestTools::wlPaste();
    ASSERT_TRUE(pasted.has_value());
    EXPECT_EQ(pasted->size(), text.size());
    EXPECT_TRUE(pasted->endsWith("tail"));
}

TEST_F(WaylandPasteboardTest, EmptiedClipboard) {
    ASSERT_NE(tools.wlCopy("soon gone"), nullptr);
    ASSERT_TRUE(waitForChanges(1));
    QProcess clear;
    clear.setProcessEnvironment(WaylandTestTools::environment());
    clear.start(QStringLiteral("wl-copy"), {QStringLiteral("--clear")});
    ASSERT_TRUE(waitForChanges(2));
    EXPECT_FALSE(pasteboard->plainText().has_value());
    clear.waitForFinished(5000);

    pasteboard->setPlainText(QStringLiteral("ours"));
    pasteboard->clearContents();
    EXPECT_FALSE(pasteboard->plainText().has_value());
    EXPECT_FALSE(WaylandTestTools::wlPaste().has_value());
}

} // namespace
