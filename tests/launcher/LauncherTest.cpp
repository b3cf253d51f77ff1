/*
 * Tests zeraz-launcher's start-up handshake on the session bus. The launcher owns its own name,
 * starts the program given by --app, and waits until --timeout-ms passes or until it receives a
 * killme signal naming the application's service while that service is owned. The fixture writes a
 * shell script as that program, which only appends to a marker file. The test plays the running
 * application by owning LauncherBus::applicationService() on its own connection. TearDown kills a
 * launcher that is still running and releases that name, so each test starts with the name free.
 */
#include "TestSupport.h"
#include "launcher/LauncherBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Runs the real zeraz-launcher on the test session's private bus, with a stand-in
// "zeraz" that only leaves a mark, so that starting the application can be seen.
struct LauncherTest : ::testing::Test {
    TestEnvironment env;
    QProcess launcher;
    QString marker;
    QString fakeApp;
    QDBusConnection bus = QDBusConnection::sessionBus();

    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || !bus.isConnected()) {
            GTEST_SKIP() << "no private session bus (run through scripts/test-env.sh)";
        }
        marker = env.path(QStringLiteral("started"));
        // The space in the path means the launcher must keep --app as one argument to start the
        // script.
        fakeApp = env.path(QStringLiteral("fake zeraz.sh"));
        QFile script(fakeApp);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The marker file exists only once the script has run.
        script.write("#!/bin/sh\necho started >> \"" + marker.toUtf8() + "\"\n");
        script.close();
        // Owner-only permissions including execute, so the launcher can run the script directly.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void TearDown() override {
        if (launcher.state() != QProcess::NotRunning) {
            launcher.kill();
            launcher.waitForFinished(5000);
        }
        // Releasing a name this connection does not own only fails, so tests that never registered
        // it are unaffected.
        bus.interface()->unregisterService(LauncherBus::applicationService());
    }

    // MergedChannels makes output() return stdout and stderr together. start() only returns once
    // the launcher owns its bus name, so tests act only after the launcher is on the bus.
    void start(int timeoutMs) {
        launcher.setProcessChannelMode(QProcess::MergedChannels);
        launcher.start(
            qEnvironmentVariable("ZERAZ_BINARY_DIR") + QStringLiteral("/bin/zeraz-launcher"),
            {QStringLiteral("--app"), fakeApp, QStringLiteral("--timeout-ms"), QString::number(timeoutMs)});
        ASSERT_TRUE(launcher.waitForStarted(5000));
        ASSERT_TRUE(waitUntil([&] { return launcherOwnsItsName(); }, 10000)) << output().toStdString();
    }

    bool launcherOwnsItsName() {
        return bus.interface()->isServiceRegistered(LauncherBus::launcherService()).value();
    }
    bool appWasStarted() const { return QFileInfo::exists(marker); }
    // readAll consumes what has arrived, so a later call returns only newer output.
    QString output() { return QString::fromUtf8(launcher.readAll()); }

    void sendKillme(const QString& bundleIdentifier) {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(LauncherBus::path),
                                                         QString::fromLatin1(LauncherBus::interface),
                                                         QString::fromLatin1(LauncherBus::killme));
        // The identifier is the signal's only argument, and the signal is sent to any listener on
        // the bus.
        signal << bundleIdentifier;
        ASSERT_TRUE(bus.send(signal));
    }
    bool quitsWithin(int ms) {
        return waitUntil([&] { return launcher.state() == QProcess::NotRunning; }, ms);
    }
};

TEST_F(LauncherTest, StartsTheApplicationAndQuitsOnKillmeFromIt) {
    start(60000);
    ASSERT_TRUE(waitUntil([&] { return appWasStarted(); }));
    // The application, once running, owns its bus name and sends "killme".
    ASSERT_TRUE(bus.registerService(LauncherBus::applicationService()));
    sendKillme(QStringLiteral("org.example.other"));
    // Another identifier must be ignored even while the application's name is owned.
    EXPECT_FALSE(quitsWithin(300)) << "quit on another program's identifier";
    sendKillme(LauncherBus::applicationService());
    ASSERT_TRUE(quitsWithin(5000));
    EXPECT_EQ(launcher.exitCode(), 0);
    EXPECT_TRUE(output().contains(QStringLiteral("Launcher: killme received")));
    // On exit the launcher no longer holds its name.
    EXPECT_FALSE(launcherOwnsItsName());
}

TEST_F(LauncherTest, IgnoresKillmeFromAProgramThatIsNotTheApplication) {
    start(60000);
    // Nobody owns the application's name: the sender cannot be zeraz.
    sendKillme(LauncherBus::applicationService());
    // Half a second without quitting counts as ignoring the signal.
    EXPECT_FALSE(quitsWithin(500));
    EXPECT_TRUE(launcherOwnsItsName());
}

TEST_F(LauncherTest, QuitsAtOnceWithoutASecondCopyWhenTheApplicationRuns) {
    // The name is owned before the launcher starts, as when zeraz already runs at login.
    ASSERT_TRUE(bus.registerService(LauncherBus::applicationService()));
    launcher.setProcessChannelMode(QProcess::MergedChannels);
    // Far longer than the wait below: quitting cannot be the timeout.
    launcher.start(
        qEnvironmentVariable("ZERAZ_BINARY_DIR") + QStringLiteral("/bin/zeraz-launcher"),
        {QStringLiteral("--app"), fakeApp, QStringLiteral("--timeout-ms"), QStringLiteral("600000")});
    ASSERT_TRUE(quitsWithin(10000));
    EXPECT_EQ(launcher.exitCode(), 0);
    EXPECT_FALSE(appWasStarted());
    const QString lines = output();
    EXPECT_TRUE(lines.contains(QStringLiteral("Launcher: zeraz is already running"))) << lines.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("Launcher: timed out"))) << lines.toStdString();
}

TEST_F(LauncherTest, GivesUpAfterItsTimeoutWhenNoKillmeComes) {
    // An 800 ms timeout: the script is still started first, then the launcher quits on its own.
    start(800);
    ASSERT_TRUE(waitUntil([&] { return appWasStarted(); }));
    ASSERT_TRUE(quitsWithin(10000));
    EXPECT_TRUE(output().contains(QStringLiteral("Launcher: timed out")));
    EXPECT_FALSE(launcherOwnsItsName());
}

TEST_F(LauncherTest, ASecondLauncherLeavesAtOnce) {
    start(60000);
    QProcess second;
    // Started without --timeout-ms; it must exit with 0 while the first launcher keeps its name.
    second.start(qEnvironmentVariable("ZERAZ_BINARY_DIR") + QStringLiteral("/bin/zeraz-launcher"),
                 {QStringLiteral("--app"), fakeApp});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(launcherOwnsItsName());
}

} // namespace
