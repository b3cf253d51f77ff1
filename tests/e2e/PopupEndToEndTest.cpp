// The history popup of the real zeraz program: Alt+V opens it at the pointer, the arrows and
// Return or a digit paste an entry and close it, Escape and a click elsewhere close it, and a
// copy made while it is open appears at its top.
#include "../capture/X11TestTools.h"
#include "TestSupport.h"
#include "ZerazProcess.h"

#include <QFile>
#include <QRect>

#include <gtest/gtest.h>

namespace {

struct PopupEndToEndTest : ::testing::Test {
    X11TestTools tools;
    ZerazProcess zeraz;

    void SetUp() override {
        ASSERT_TRUE(QFile::exists(ZerazProcess::program())) << ZerazProcess::program().toStdString();
        ASSERT_TRUE(zeraz.isReady());
        zeraz.skipFirstLaunch(); // no settings window in the way, no cloud
    }

    void startZeraz() { ASSERT_TRUE(zeraz.start()); }

    int storedEntries() {
        const QList<QVariantList> rows =
            zeraz.queryStore(QStringLiteral("SELECT COUNT(*) FROM CClipboardItem"));
        return rows.isEmpty() ? 0 : rows.first().value(0).toInt();
    }

    void copy(const QByteArray& text) {
        const int before = storedEntries();
        ASSERT_NE(tools.xclip(text), nullptr);
        ASSERT_TRUE(waitUntil([&] { return storedEntries() == before + 1; }, 10000)) << zeraz.outputText();
    }

    // The popup's window as the X server sees it: none while it is closed.
    std::optional<QRect> popup() { return ZerazProcess::visibleWindow(QStringLiteral("^zeraz$")); }

    bool key(const QStringList& keys) {
        return X11TestTools::xdotool(QStringList{QStringLiteral("key")} + keys);
    }

    // Alt+V until the popup shows (the hotkey is registered a moment after start-up).
    void openPopup() {
        ASSERT_TRUE(waitUntil(
            [&] {
                if (popup()) {
                    return true;
                }
                key({QStringLiteral("alt+v")});
                return waitUntil([&] { return popup().has_value(); }, 1500);
            },
            20000))
            << zeraz.outputText();
        processEventsFor(300); // the navigation keys are taken once it shows
    }

    bool closes() {
        return waitUntil([&] { return !popup().has_value(); }, 5000);
    }

    QString clipboard() { return QString::fromUtf8(X11TestTools::readClipboard()); }
};

TEST_F(PopupEndToEndTest, OpensAtThePointerPastesByKeysAndCloses) {
    startZeraz();
    processEventsFor(1500);
    for (const char* text : {"one", "two", "three", "four"}) {
        copy(text);
    }

    ASSERT_TRUE(
        X11TestTools::xdotool({QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("500")}));
    openPopup();
    const std::optional<QRect> placed = popup();
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(placed->x(), 600);
    EXPECT_EQ(placed->y(), 50);
    EXPECT_EQ(placed->width(), 345);
    EXPECT_EQ(placed->height(), 1024 - 100);

    // Newest first: four, three, two, one. Down, Down, Return: the third.
    ASSERT_TRUE(key({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}));
    ASSERT_TRUE(closes());
    EXPECT_TRUE(waitUntil([&] { return clipboard() == QStringLiteral("two"); }, 5000))
        << clipboard().toStdString();

    // Now two, four, three, one: the digit 2 chooses the second row.
    openPopup();
    ASSERT_TRUE(key({QStringLiteral("2")}));
    ASSERT_TRUE(closes());
    EXPECT_TRUE(waitUntil([&] { return clipboard() == QStringLiteral("four"); }, 5000))
        << clipboard().toStdString();

    openPopup();
    ASSERT_TRUE(key({QStringLiteral("Escape")}));
    EXPECT_TRUE(closes());

    openPopup();
    ASSERT_TRUE(X11TestTools::xdotool({QStringLiteral("mousemove"), QStringLiteral("100"),
                                       QStringLiteral("300"), QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(closes());
    EXPECT_EQ(clipboard(), QStringLiteral("four")); // closing chose nothing
}

TEST_F(PopupEndToEndTest, ACopyMadeWhileOpenAppearsAtTheTop) {
    startZeraz();
    processEventsFor(1500);
    copy("older");
    copy("newer");
    ASSERT_TRUE(
        X11TestTools::xdotool({QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("400")}));
    openPopup();

    copy("made while open");
    processEventsFor(300);
    // The open list moved down by one: the second row is now what was on top.
    ASSERT_TRUE(key({QStringLiteral("2")}));
    ASSERT_TRUE(closes());
    EXPECT_TRUE(waitUntil([&] { return clipboard() == QStringLiteral("newer"); }, 5000))
        << clipboard().toStdString();
}

} // namespace
