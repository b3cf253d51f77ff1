// Capture in the real zeraz program under the private X server: clipboard owners that do
// not answer, applications on the ignore list, and the mouse selection.
#include "TestSupport.h"
#include "X11TestTools.h"
#include "ZerazProcess.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

struct CaptureEndToEndTest : ::testing::Test {
    X11TestTools tools;
    ZerazProcess zeraz;

    void SetUp() override {
        ASSERT_TRUE(QFile::exists(ZerazProcess::program())) << ZerazProcess::program().toStdString();
        ASSERT_TRUE(zeraz.isReady());
        zeraz.skipFirstLaunch(); // no settings window in the way, no cloud
    }
    void TearDown() override { X11TestTools::xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}); }

    void startZeraz() {
        ASSERT_TRUE(zeraz.start());
        ASSERT_TRUE(zeraz.waitUntilStartedUp()) << zeraz.outputText();
    }

    QStringList texts() {
        QStringList result;
        for (const QVariantList& row :
             zeraz.queryStore(QStringLiteral("SELECT stringValue FROM CClipboardItem ORDER BY date DESC"))) {
            result.append(row.value(0).toString());
        }
        return result;
    }
    bool waitForTexts(const QStringList& expected) {
        return waitUntil([&] { return texts() == expected; }, 10000);
    }
    int logged(const char* line) { return static_cast<int>(zeraz.output().count(line)); }

    static bool popupIsShown() { return ZerazProcess::visibleWindow(QStringLiteral("^zeraz$")).has_value(); }
    static bool key(const char* keys) {
        return X11TestTools::xdotool({QStringLiteral("key"), QString::fromLatin1(keys)});
    }
};

// Alt+V opens the popup while the clipboard's owner keeps zeraz waiting for an answer:
// the read of its contents runs on without holding up anything, and ends on its own.
TEST_F(CaptureEndToEndTest, PopupOpensWhileAClipboardOwnerDoesNotAnswer) {
    startZeraz();
    // The hotkey is taken a moment after start-up.
    ASSERT_TRUE(waitUntil(
        [&] {
            key("alt+v");
            return waitUntil(popupIsShown, 1500);
        },
        20000))
        << zeraz.outputText();
    ASSERT_TRUE(key("Escape"));
    ASSERT_TRUE(waitUntil([] { return !popupIsShown(); }));

    const struct {
        const char* name;
        QStringList arguments;
    } cases[] = {
        {"silent owner", {QStringLiteral("--hang")}},
        {"answers the target list only",
         {QStringLiteral("--text"), QStringLiteral("never sent"), QStringLiteral("--targets-only")}},
        {"stalls an incremental transfer",
         {QStringLiteral("--text"), QStringLiteral("never complete"), QStringLiteral("--stall-incr")}},
    };
    const char* timedOut = "Clipboard owner did not answer within 2 s";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = logged(timedOut);
        ASSERT_NE(tools.owner(c.arguments), nullptr);
        ASSERT_TRUE(key("alt+v"));
        ASSERT_TRUE(waitUntil(popupIsShown, 10000)) << zeraz.outputText();
        // Shown while the read was still waiting for the owner.
        EXPECT_EQ(logged(timedOut), before);
        ASSERT_TRUE(key("Escape"));
        ASSERT_TRUE(waitUntil([] { return !popupIsShown(); }));
        ASSERT_TRUE(waitUntil([&] { return logged(timedOut) == before + 1; }, 10000)) << zeraz.outputText();
    }
    EXPECT_TRUE(texts().isEmpty());

    ASSERT_NE(tools.xclip("answered at once"), nullptr);
    EXPECT_TRUE(waitForTexts({QStringLiteral("answered at once")})) << zeraz.outputText();
}

TEST_F(CaptureEndToEndTest, CopiesFromIgnoredApplicationsAreNotTakenIn) {
    zeraz.setSetting(QStringLiteral("VLPreferences-ignoredApplications"),
                     QStringList{QStringLiteral("KeePassXC")});
    startZeraz();
    const char* ignored = "Clipboard copied from an ignored application: not recorded";
    // The class on the owner window, and on another window of the same program.
    for (const QString& option : {QStringLiteral("--wm-class"), QStringLiteral("--class-window")}) {
        SCOPED_TRACE(option.toStdString());
        const int before = logged(ignored);
        ASSERT_NE(tools.owner({QStringLiteral("--text"), QStringLiteral("password from ") + option, option,
                               QStringLiteral("keepassxc,KeePassXC")}),
                  nullptr);
        ASSERT_TRUE(waitUntil([&] { return logged(ignored) == before + 1; }, 10000)) << zeraz.outputText();
    }
    ASSERT_NE(tools.owner({QStringLiteral("--text"), QStringLiteral("from an editor"),
                           QStringLiteral("--wm-class"), QStringLiteral("gedit,Gedit")}),
              nullptr);
    EXPECT_TRUE(waitForTexts({QStringLiteral("from an editor")})) << zeraz.outputText();
    EXPECT_FALSE(zeraz.output().contains("password from"));
}

// Switched on, a selection dragged with the mouse becomes one entry once the button is
// released, however many steps it grew by.
TEST_F(CaptureEndToEndTest, MouseSelectionIsTakenInOnceItSettles) {
    zeraz.setSetting(QStringLiteral("VLPreferences-recordMouseSelection"), true);
    startZeraz();
    ASSERT_TRUE(
        X11TestTools::xdotool({QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("300")}));
    ASSERT_TRUE(X11TestTools::xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    QProcess* owner = tools.owner({QStringLiteral("--selection"), QStringLiteral("primary"),
                                   QStringLiteral("--text"), QStringLiteral("s"), QStringLiteral("--stdin")});
    ASSERT_NE(owner, nullptr);
    for (const char* step : {"text se", "own", "text selec", "own", "text selected words"}) {
        owner->write(QByteArray(step) + '\n');
        ASSERT_TRUE(waitUntil([&] { return owner->readAllStandardOutput().contains("ok"); }));
        processEventsFor(150);
    }
    processEventsFor(500);
    EXPECT_TRUE(texts().isEmpty());
    ASSERT_TRUE(X11TestTools::xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    ASSERT_TRUE(waitForTexts({QStringLiteral("selected words")})) << zeraz.outputText();
    processEventsFor(1500);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("selected words")});
}

TEST_F(CaptureEndToEndTest, MouseSelectionIsNotRecordedByDefault) {
    startZeraz();
    ASSERT_NE(tools.owner({QStringLiteral("--selection"), QStringLiteral("primary"), QStringLiteral("--text"),
                           QStringLiteral("selected only")}),
              nullptr);
    processEventsFor(1500);
    ASSERT_NE(tools.xclip("copied"), nullptr);
    ASSERT_TRUE(waitForTexts({QStringLiteral("copied")})) << zeraz.outputText();
    processEventsFor(500);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("copied")});
}

} // namespace
