// The real zeraz program under the private X server: copies made with xclip become rows
// of Clipboards.sqlite.
#include "../capture/X11TestTools.h"
#include "LauncherStandIn.h"
#include "TestSupport.h"
#include "ZerazProcess.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

struct Row {
    QString stringValue;
    int kind = -1;
    bool hasLargeData = false;
    QString id;
    QString date;
};

struct AppEndToEndTest : ::testing::Test {
    X11TestTools tools;
    ZerazProcess zeraz;

    void SetUp() override {
        ASSERT_TRUE(QFile::exists(ZerazProcess::program())) << ZerazProcess::program().toStdString();
        ASSERT_TRUE(zeraz.isReady());
    }

    // Starts zeraz and waits until its start-up sequence has run.
    void startZeraz() {
        ASSERT_TRUE(zeraz.start());
        ASSERT_TRUE(zeraz.waitUntilStartedUp()) << zeraz.outputText();
    }

    QList<Row> rows() {
        QList<Row> result;
        for (const QVariantList& row :
             zeraz.queryStore(QStringLiteral("SELECT stringValue, kind, hasLargeData, id, date FROM "
                                             "CClipboardItem ORDER BY date DESC"))) {
            result.append(
                {row[0].toString(), row[1].toInt(), row[2].toBool(), row[3].toString(), row[4].toString()});
        }
        return result;
    }

    QString largeText(const QString& id) {
        const QList<QVariantList> found = zeraz.queryStore(
            QStringLiteral("SELECT stringValue FROM CClipboardLargeData WHERE id = ?"), {id});
        return found.isEmpty() ? QString() : found.first().value(0).toString();
    }

    bool waitForRows(int count) {
        return waitUntil([&] { return rows().size() == count; }, 10000);
    }
    // Polling runs once a second: a few ticks without a change.
    void letSomeTicksPass() { processEventsFor(2500); }

    std::optional<Row> rowWithText(const QString& text) {
        for (const Row& row : rows()) {
            if (row.stringValue == text) {
                return row;
            }
        }
        return std::nullopt;
    }
};

TEST_F(AppEndToEndTest, CopiedTextsBecomeHistoryEntries) {
    // Whatever is on the clipboard at launch is not a new copy.
    ASSERT_NE(tools.xclip("on the clipboard at launch"), nullptr);
    startZeraz();
    letSomeTicksPass();
    EXPECT_TRUE(rows().isEmpty());

    ASSERT_NE(tools.xclip("first copy"), nullptr);
    ASSERT_TRUE(waitForRows(1)) << zeraz.outputText();
    EXPECT_EQ(rows()[0].stringValue, QStringLiteral("first copy"));
    EXPECT_EQ(rows()[0].kind, 0);
    const QString firstDate = rows()[0].date;

    // The same text again (a new owner) is not a new entry.
    ASSERT_NE(tools.xclip("first copy"), nullptr);
    letSomeTicksPass();
    EXPECT_EQ(rows().size(), 1);

    // A, B, A: the second copy of A only refreshes its date.
    ASSERT_NE(tools.xclip("second copy"), nullptr);
    ASSERT_TRUE(waitForRows(2));
    ASSERT_NE(tools.xclip("first copy"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return rows()[0].stringValue == QStringLiteral("first copy"); }, 10000));
    EXPECT_EQ(rows().size(), 2);
    EXPECT_GT(rows()[0].date, firstDate);

    ASSERT_NE(tools.xclip("read https://example.org/docs today"), nullptr);
    ASSERT_TRUE(waitForRows(3));
    EXPECT_EQ(rows()[0].kind, 1);

    const QString large(5001, QLatin1Char('L'));
    ASSERT_NE(tools.xclip(large.toUtf8()), nullptr);
    ASSERT_TRUE(waitForRows(4));
    const Row entry = rows()[0];
    EXPECT_TRUE(entry.hasLargeData);
    EXPECT_EQ(entry.stringValue.size(), 201);
    EXPECT_EQ(largeText(entry.id), large);

    // Flagged by a password manager: never stored.
    ASSERT_NE(tools.owner({QStringLiteral("--text"), QStringLiteral("s3cret-password"),
                           QStringLiteral("--hint"), QStringLiteral("x-kde-passwordManagerHint")}),
              nullptr);
    letSomeTicksPass();
    EXPECT_EQ(rows().size(), 4);
    EXPECT_FALSE(rowWithText(QStringLiteral("s3cret-password")).has_value());
    EXPECT_FALSE(zeraz.output().contains("s3cret-password"));
    EXPECT_FALSE(zeraz.output().contains("first copy"));
    EXPECT_TRUE(zeraz.output().contains("New clipboard detected"));
}

TEST_F(AppEndToEndTest, FirstLaunchAndLauncherAndSecondInstance) {
    LauncherStandIn launcher(zeraz.busAddress());
    ASSERT_TRUE(launcher.registered());
    startZeraz();
    // The launcher that started zeraz at login is asked to quit.
    EXPECT_TRUE(waitUntil([&] { return !launcher.received().isEmpty(); }));
    EXPECT_EQ(launcher.received(), QStringList{QStringLiteral("io.github.zeraz")});

    QSettings settings(zeraz.settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("VLPreferences-isFirstLaunch-1.01.0")).toBool(), false);
    EXPECT_TRUE(settings.contains(QStringLiteral("VLPreferences-lastCleanup")));

    QProcess second;
    second.setProcessEnvironment(zeraz.environment());
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(ZerazProcess::program(), {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAll().contains("zeraz is already running."));
    EXPECT_TRUE(zeraz.isRunning());
}

TEST_F(AppEndToEndTest, NothingIsCapturedWhileTheMachineSleeps) {
    const QString systemBus = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    if (systemBus.isEmpty()) {
        GTEST_SKIP() << "no stand-in system bus: run through scripts/test-env.sh";
    }
    QDBusConnection logind = QDBusConnection::connectToBus(systemBus, QStringLiteral("e2e-logind"));
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    const auto prepareForSleep = [&](bool start) {
        QDBusMessage message = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                          QStringLiteral("org.freedesktop.login1.Manager"),
                                                          QStringLiteral("PrepareForSleep"));
        message << start;
        logind.send(message);
    };
    startZeraz();
    processEventsFor(300);
    prepareForSleep(true);
    processEventsFor(300);
    ASSERT_NE(tools.xclip("copied during sleep"), nullptr);
    letSomeTicksPass();
    EXPECT_TRUE(rows().isEmpty());

    // After wake a new detector polls: the text still on the clipboard is taken in.
    prepareForSleep(false);
    EXPECT_TRUE(waitForRows(1));
    logind.unregisterService(QStringLiteral("org.freedesktop.login1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("e2e-logind"));
}

TEST(AppWithoutDisplayTest, SaysSoInOneLine) {
    QProcess zeraz;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    zeraz.setProcessEnvironment(env);
    zeraz.setProcessChannelMode(QProcess::MergedChannels);
    zeraz.start(ZerazProcess::program(), {});
    ASSERT_TRUE(zeraz.waitForFinished(10000));
    EXPECT_EQ(zeraz.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zeraz.exitCode(), 1);
    EXPECT_EQ(zeraz.readAll(),
              QByteArray("zeraz: no X display (DISPLAY is not set); to try it without a desktop "
                         "run: xvfb-run -a make run\n"));
}

} // namespace
