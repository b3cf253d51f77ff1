/*
 * Runs the real program under the test session's headless sway and checks it from outside. Windows
 * and focus come from sway's get_tree JSON, fetched with swaymsg on the socket named by
 * ZERAZ_TEST_SWAYSOCK. Copies are made by separate Wayland clients, and what the program kept is
 * counted straight from its store. SetUp skips each test when WaylandTestTools::missing() reports
 * something, fails instead when CI is "true", and points the program at the compositor's display
 * before any test starts it. The shortcut test adds a global-shortcuts portal on the program's own
 * bus, then types the popup's keys with wtype.
 */
#include "FakeGlobalShortcutsPortal.h"
#include "TestSupport.h"
#include "WaylandTestTools.h"
#include "ZerazProcess.h"

#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The real program in a Wayland session: the private headless sway of the test session
// (with the X server still there, as in a desktop session with XWayland).
struct WaylandEndToEndTest : ::testing::Test {
    WaylandTestTools tools;
    ZerazProcess zeraz;

    void SetUp() override {
        const QString missing = WaylandTestTools::missing();
        if (!missing.isEmpty()) {
            // Under CI a missing tool is an error rather than a skip, so the suite cannot pass
            // there without having run; FAIL() returns, so the skip below is not reached.
            if (qEnvironmentVariable("CI") == QLatin1String("true")) {
                FAIL() << missing.toStdString();
            }
            GTEST_SKIP() << missing.toStdString();
        }
        ASSERT_TRUE(zeraz.isReady());
        // Every test starts the program after this, so each run talks to the headless compositor's
        // display rather than to whatever display the outer environment named.
        zeraz.setEnvironmentValue(QStringLiteral("WAYLAND_DISPLAY"),
                                  QString::fromLocal8Bit(WaylandTestTools::display()));
    }

    // Overrides SWAYSOCK in a copy of this process's environment to reach the test session's sway.
    // It waits at most 5 seconds and returns whatever standard output there is, possibly empty, so
    // callers see an empty tree rather than an error.
    static QByteArray swaymsg(const QStringList& arguments) {
        QProcess swaymsg;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SWAYSOCK"), qEnvironmentVariable("ZERAZ_TEST_SWAYSOCK"));
        swaymsg.setProcessEnvironment(environment);
        swaymsg.start(QStringLiteral("swaymsg"), arguments);
        swaymsg.waitForFinished(5000);
        return swaymsg.readAllStandardOutput();
    }

    // The process whose window has the keyboard focus in sway; 0 for none.
    static qint64 swayFocusedPid() {
        qint64 focused = 0;
        // Depth-first over both tiled ("nodes") and floating children. A focused node without a
        // pid is passed over, and if several nodes qualify, the last one visited wins.
        std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
            if (node.value(QStringLiteral("focused")).toBool() && node.contains(QStringLiteral("pid"))) {
                focused = node.value(QStringLiteral("pid")).toInteger();
            }
            for (const char* children : {"nodes", "floating_nodes"}) {
                for (const QJsonValue& child : node.value(QLatin1String(children)).toArray()) {
                    walk(child.toObject());
                }
            }
        };
        // Empty or unparseable output gives an empty object, so the walk finds nothing and 0 comes
        // back.
        walk(QJsonDocument::fromJson(
                 swaymsg({QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")}))
                 .object());
        return focused;
    }

    // Process ids of the windows sway shows.
    static QList<qint64> swayWindowPids() {
        QProcess swaymsg;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SWAYSOCK"), qEnvironmentVariable("ZERAZ_TEST_SWAYSOCK"));
        swaymsg.setProcessEnvironment(environment);
        // Runs its own swaymsg so that a timeout returns an empty list instead of parsing partial
        // output.
        swaymsg.start(QStringLiteral("swaymsg"),
                      {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")});
        if (!swaymsg.waitForFinished(5000)) {
            return {};
        }
        QList<qint64> pids;
        std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
            // Every node with a pid counts, focused or not, so a process with several windows
            // appears several times; callers only use contains().
            if (node.contains(QStringLiteral("pid"))) {
                pids.append(node.value(QStringLiteral("pid")).toInteger());
            }
            for (const char* children : {"nodes", "floating_nodes"}) {
                for (const QJsonValue& child : node.value(QLatin1String(children)).toArray()) {
                    walk(child.toObject());
                }
            }
        };
        walk(QJsonDocument::fromJson(swaymsg.readAllStandardOutput()).object());
        return pids;
    }

    // Rows whose stringValue equals text exactly, or 0 when the query returns no rows; tests
    // compare with 1 to see a copy stored once and not twice.
    int storedCount(const QString& text) {
        const auto rows = zeraz.queryStore(
            QStringLiteral("SELECT COUNT(*) FROM CClipboardItem WHERE stringValue = ?"), {text});
        return rows.isEmpty() ? 0 : rows[0][0].toInt();
    }
};

TEST_F(WaylandEndToEndTest, RunsAsAWaylandClientAndTakesCopiesFromTheCompositor) {
    // First launch: the settings window opens, as a window of the Wayland compositor.
    ASSERT_TRUE(zeraz.start());
    ASSERT_TRUE(zeraz.waitUntilStartedUp()) << zeraz.outputText();
    // Without skipFirstLaunch the settings window opens, and finding it in sway's tree under the
    // program's own pid shows the program is a Wayland client.
    EXPECT_TRUE(waitUntil([&] { return swayWindowPids().contains(zeraz.process().processId()); }, 10000))
        << zeraz.outputText();

    // The copy comes from another Wayland client, so the program can only learn of it through the
    // compositor.
    ASSERT_NE(tools.wlCopy("copied in a wayland session"), nullptr);
    EXPECT_TRUE(
        waitUntil([&] { return storedCount(QStringLiteral("copied in a wayland session")) == 1; }, 10000))
        << zeraz.outputText();

    // An owner offering the password-manager hint type next to plain text; its text is expected
    // never to reach the store.
    ASSERT_NE(tools.owner({QStringLiteral("--offer"), QStringLiteral("x-kde-passwordManagerHint"),
                           QStringLiteral("secret"), QStringLiteral("--offer"),
                           QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("hunter2")}),
              nullptr);
    ASSERT_NE(tools.wlCopy("after the secret"), nullptr);
    EXPECT_TRUE(waitUntil([&] { return storedCount(QStringLiteral("after the secret")) == 1; }, 10000));
    // Checked only after the later copy is stored, which gives the earlier, hinted one time to
    // have been handled, and shows the program kept watching after it.
    EXPECT_EQ(storedCount(QStringLiteral("hunter2")), 0);
}

TEST_F(WaylandEndToEndTest, SilentClipboardOwnerDoesNotHoldTheProgramUp) {
    // No settings window, so only the clipboard path runs.
    zeraz.skipFirstLaunch();
    ASSERT_TRUE(zeraz.start());
    ASSERT_TRUE(zeraz.waitUntilStartedUp()) << zeraz.outputText();
    // With --stall the offered text is, per this test's name, never sent; the next copy must still
    // be stored within 10 seconds and the program must still be running.
    ASSERT_NE(tools.owner({QStringLiteral("--stall"), QStringLiteral("--offer"),
                           QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("never sent")}),
              nullptr);
    ASSERT_NE(tools.wlCopy("right after a silent owner"), nullptr);
    EXPECT_TRUE(
        waitUntil([&] { return storedCount(QStringLiteral("right after a silent owner")) == 1; }, 10000))
        << zeraz.outputText();
    EXPECT_TRUE(zeraz.isRunning());
}

TEST_F(WaylandEndToEndTest, DesktopShortcutOpensThePopupAndTheChosenEntryIsPastedElsewhere) {
    zeraz.skipFirstLaunch();
    // The desktop's portal on zeraz's own session bus, there before zeraz starts.
    QDBusConnection bus =
        QDBusConnection::connectToBus(zeraz.busAddress(), QStringLiteral("wayland-e2e-portal"));
    ASSERT_TRUE(bus.isConnected());
    {
        // Scoped so the portal is destroyed before the connection is dropped at the end of the
        // test.
        FakeGlobalShortcutsPortal portal(bus);
        ASSERT_TRUE(portal.registered);
        ASSERT_TRUE(zeraz.start());
        ASSERT_TRUE(zeraz.waitUntilStartedUp()) << zeraz.outputText();
        // The program binds its shortcut through the portal after start-up; the first bound one
        // must be show-history with ALT+v as the preferred trigger.
        ASSERT_TRUE(waitUntil([&] { return !portal.boundShortcuts.isEmpty(); }, 10000)) << zeraz.outputText();
        EXPECT_EQ(portal.boundShortcuts[0].id, QStringLiteral("show-history"));
        EXPECT_EQ(portal.boundShortcuts[0].properties.value(QStringLiteral("preferred_trigger")).toString(),
                  QStringLiteral("ALT+v"));

        // Two copies in order: after Down, the test expects the selected row to be alpha entry,
        // the earlier of the two.
        ASSERT_NE(tools.wlCopy("alpha entry"), nullptr);
        ASSERT_TRUE(waitUntil([&] { return storedCount(QStringLiteral("alpha entry")) == 1; }, 10000));
        ASSERT_NE(tools.wlCopy("beta entry"), nullptr);
        ASSERT_TRUE(waitUntil([&] { return storedCount(QStringLiteral("beta entry")) == 1; }, 10000));

        const qint64 pid = zeraz.process().processId();
        // Triggers show-history on the session in the last entry of sessions, as the desktop would
        // when the key is pressed.
        portal.press(portal.sessions.constLast().first, QStringLiteral("show-history"));
        ASSERT_TRUE(waitUntil([&] { return swayWindowPids().contains(pid); }, 10000)) << zeraz.outputText();
        // Keys are only typed once the popup has keyboard focus; on failure sway's whole tree is
        // printed for diagnosis.
        EXPECT_TRUE(waitUntil([&] { return swayFocusedPid() == pid; }, 10000))
            << swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")}).toStdString();

        // The popup's own keys, typed through the compositor's virtual keyboard: the second
        // row, then Return puts it on the clipboard, served by zeraz's data-control source.
        // The headless compositor has no keyboard until wtype makes one, so wtype waits a
        // moment for the popup to take that keyboard's focus before it types.
        QProcess wtype;
        wtype.setProcessEnvironment(WaylandTestTools::environment());
        wtype.start(QStringLiteral("wtype"),
                    {QStringLiteral("-s"), QStringLiteral("1000"), QStringLiteral("-k"),
                     QStringLiteral("Down"), QStringLiteral("-k"), QStringLiteral("Return")});
        // wtype's one-second pause plus two keys fit well inside the 10-second wait; a nonzero
        // exit reports wtype's stderr.
        ASSERT_TRUE(waitUntil([&] { return wtype.state() == QProcess::NotRunning; }, 10000));
        ASSERT_EQ(wtype.exitCode(), 0) << wtype.readAllStandardError().toStdString();
        // The clipboard can only hold alpha entry again after the popup handled Return.
        EXPECT_TRUE(waitUntil([] { return WaylandTestTools::wlPaste() == QByteArray("alpha entry"); }, 10000))
            << zeraz.outputText();
        // Choosing an entry closes the popup, so the pid leaves sway's windows.
        EXPECT_TRUE(waitUntil([&] { return !swayWindowPids().contains(pid); }, 10000));
        // Putting it back is not a new copy.
        EXPECT_EQ(storedCount(QStringLiteral("alpha entry")), 1);
    }
    // After the portal's scope has ended, so nothing still uses the connection.
    QDBusConnection::disconnectFromBus(QStringLiteral("wayland-e2e-portal"));
}

TEST_F(WaylandEndToEndTest, X11CanBeForced) {
    // The test expects this value to make the program use the session's X server, so its
    // first-launch window is found through ZerazProcess::visibleWindow and is absent from sway's
    // windows.
    zeraz.setEnvironmentValue(QStringLiteral("ZERAZ_PLATFORM"), QStringLiteral("x11"));
    ASSERT_TRUE(zeraz.start());
    ASSERT_TRUE(zeraz.waitUntilStartedUp()) << zeraz.outputText();
    // The settings window of the first launch is an X11 window, not one of sway's.
    EXPECT_TRUE(
        waitUntil([&] { return ZerazProcess::visibleWindow(QStringLiteral("zeraz")).has_value(); }, 10000));
    EXPECT_FALSE(swayWindowPids().contains(zeraz.process().processId()));
}

} // namespace
