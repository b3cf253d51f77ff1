// A session bus without any Secret Service: every operation fails at once and nothing is
// stored anywhere. This executable points the process's session bus at a private
// dbus-daemon that has no service files, before anything in it connects to a bus.
#include "platform/linux/LibsecretStore.h"
#include "protection/KeychainWrapper.h"
#include "protection/UnlockPresenter.h"
#include "protection/UnlockPresenterView.h"

#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString Key = QStringLiteral("kqlut-cqk");

// A hang would be the D-Bus default timeout (25 s) per call; an immediate failure takes
// milliseconds. The bound only tells the two apart.
constexpr qint64 HangBoundMs = 10000;

struct NoKeyringTest : ::testing::Test {
    static inline QTemporaryDir* dir = nullptr;
    static inline QProcess* bus = nullptr;

    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        QFile config(dir->filePath(QStringLiteral("bus.conf")));
        config.open(QIODevice::WriteOnly);
        config.write(
            QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                .arg(dir->path())
                .toUtf8());
        config.close();
        bus = new QProcess;
        bus->start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                    QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        bus->waitForStarted(5000);
    }
    static void TearDownTestSuite() {
        if (bus != nullptr) {
            bus->terminate(); // our own child, stopped by its PID
            bus->waitForFinished(5000);
        }
        delete bus;
        delete dir;
        bus = nullptr;
        dir = nullptr;
    }

    static QString busAddress() {
        if (!bus->canReadLine()) {
            bus->waitForReadyRead(5000);
        }
        static const QString address = QString::fromUtf8(bus->readLine()).trimmed();
        return address;
    }
};

// Must run first: once GIO has connected to a session bus it keeps that connection.
TEST_F(NoKeyringTest, WithoutAnySessionBusNothingIsStartedAndAllFails) {
    QTemporaryDir runtime;
    const QByteArray oldAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());

    LibsecretStore store;
    KeychainWrapper keychain(QStringLiteral("io.github.zeraz"), std::nullopt, store);
    EXPECT_FALSE(keychain.isAvailable());
    EXPECT_FALSE(keychain.writeString(QStringLiteral("12"), Key));
    EXPECT_EQ(keychain.readString(Key), std::nullopt);
    EXPECT_FALSE(keychain.removeItem(Key));

    qputenv("DBUS_SESSION_BUS_ADDRESS", oldAddress);
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
}

TEST_F(NoKeyringTest, BusWithoutSecretServiceFailsFastAndKeepsNothing) {
    const QString address = busAddress();
    ASSERT_FALSE(address.isEmpty()) << "private dbus-daemon did not start";
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    TestEnvironment env; // temporary data and config folders: nothing may land there

    LibsecretStore store;
    KeychainWrapper keychain(QStringLiteral("io.github.zeraz"), std::nullopt, store);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(keychain.isAvailable());
    EXPECT_FALSE(keychain.writeString(QStringLiteral("12"), Key));
    EXPECT_EQ(keychain.readString(Key), std::nullopt);
    EXPECT_FALSE(keychain.removeItem(Key));
    EXPECT_LT(timer.elapsed(), HangBoundMs);

    // The PIN lock says so once, and a PIN set now still opens the lock this time.
    struct View final : UnlockPresenterView {
        int unavailable = 0;
        int unlocked = 0;
        std::optional<bool> setMode;
        void showPin(const QString&) override {}
        void showSetPinMode(bool noPin) override { setMode = noPin; }
        void showError(const QString&) override {}
        void notifyUnlocked() override { ++unlocked; }
        void notifyPinReset() override {}
        void showKeyringUnavailable() override { ++unavailable; }
    } view;
    UnlockPresenter presenter(&view, keychain);
    for (const char* title : {"9", "7", "5", "3", "1", "set pin"}) {
        presenter.handleInput(QString::fromLatin1(title));
    }
    EXPECT_EQ(view.unavailable, 1);
    EXPECT_EQ(view.setMode, true);
    EXPECT_EQ(view.unlocked, 1);

    QDirIterator files(env.path(QString()), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("97531")) << file.fileName().toStdString();
    }
}

} // namespace
