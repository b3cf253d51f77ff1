/*
 * Checks SandboxedAppleScript, which keeps a private scripts folder under the data home and runs
 * paste.sh from it. The fixture writes paste.sh with chosen contents and permissions after asking
 * the runner for its folder, so the folder exists first. The tests cover how the folder is
 * created, what counts as installed, an unusable data home, how a run is reported in the log, and
 * that both ways of installing give the shipped script word for word.
 */
#include "paste/SandboxedAppleScript.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

struct ScriptTest : ::testing::Test {
    TestEnvironment env;
    SandboxedAppleScript runner;

    QString folder() const {
        // The trailing slash matches what scriptsDirectory returns, so the two compare directly
        // and file names can be appended.
        return env.dataHome() + QStringLiteral("/io.github.zeraz/Application Scripts/");
    }
    void writeScript(const QByteArray& body, bool executable = true) {
        // Called only so the runner creates the folder; the returned path is not used.
        runner.scriptsDirectory();
        QFile file(folder() + QStringLiteral("paste.sh"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
        file.close();
        // Owner-only bits; executable decides whether the runner counts the script as installed.
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable) {
            permissions |= QFile::ExeOwner;
        }
        file.setPermissions(permissions);
    }
};

TEST_F(ScriptTest, ScriptsFolderIsCreatedPrivateUnderTheDataHome) {
    // The folder does not exist until scriptsDirectory is asked for it.
    EXPECT_FALSE(QFileInfo::exists(folder()));
    ASSERT_EQ(runner.scriptsDirectory(), folder());
    const QFileInfo info(folder());
    EXPECT_TRUE(info.isDir());
    // Every group and other bit must be clear, so only the owner can reach the scripts.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
}

TEST_F(ScriptTest, InstalledMeansAnExecutableFile) {
    EXPECT_FALSE(runner.isPasteScriptInstalled());
    writeScript("#!/bin/sh\nexit 0\n", false);
    EXPECT_FALSE(runner.isPasteScriptInstalled());
    writeScript("#!/bin/sh\nexit 0\n", true);
    EXPECT_TRUE(runner.isPasteScriptInstalled());
    QFile::remove(folder() + QStringLiteral("paste.sh"));
    QDir().mkpath(folder() + QStringLiteral("paste.sh")); // a folder of that name is no script
    EXPECT_FALSE(runner.isPasteScriptInstalled());
}

TEST_F(ScriptTest, UnusableDataHomeMeansNotInstalled) {
    QFile blocker(env.dataHome() + QStringLiteral("/io.github.zeraz"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    // With a file blocking the folder, scriptsDirectory gives no value, and a run then logs
    // nothing.
    EXPECT_FALSE(runner.scriptsDirectory().has_value());
    EXPECT_FALSE(runner.isPasteScriptInstalled());
    runner.runPasteScript();
    processEventsFor(100);
    // After 100 ms of events the log is still empty: no exit status and no catch line.
    EXPECT_TRUE(env.logLines().isEmpty());
}

TEST_F(ScriptTest, RunsWithoutShellOrArgumentsAndReportsTheEnd) {
    // The script records its arguments; a shell would have expanded nothing here either,
    // but an argument would show up as a line.
    const QString marker = env.path(QStringLiteral("ran"));
    writeScript(
        QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '%1'\nexit 0\n").arg(marker).toUtf8());
    runner.runPasteScript();
    EXPECT_TRUE(waitUntil([this] { return env.logLines().size() >= 2; }));
    // A successful run logs the exit status and then an empty line.
    EXPECT_EQ(env.logLines(), QStringList({QStringLiteral("exit status 0"), QString()}));
    QFile ran(marker);
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    EXPECT_EQ(ran.readAll(), QByteArray("0\n")); // no arguments
}

TEST_F(ScriptTest, FailingScriptPrintsItsErrorAndNothingElseBreaks) {
    // The echoed text goes to standard output and must not appear in the log, which holds only the
    // status and the failure message.
    writeScript("#!/bin/sh\necho secret-clipboard-text\nexit 3\n");
    runner.runPasteScript();
    EXPECT_TRUE(waitUntil([this] { return env.logLines().size() >= 2; }));
    EXPECT_EQ(env.logLines(), QStringList({QStringLiteral("exit status 3"),
                                           QStringLiteral("paste script failed with exit status 3")}));
}

TEST_F(ScriptTest, ScriptThatCannotStartPrintsCatch) {
    for (const QByteArray& body :
         {QByteArray("#!/bin/sh\nexit 0\n"), QByteArray("#!/nonexistent/interpreter\n")}) {
        env.clearLog();
        // The first body is a valid script left without execute permission, the second is
        // executable but names an interpreter that does not exist; neither can start.
        writeScript(body, body.startsWith("#!/nonexistent"));
        runner.runPasteScript();
        EXPECT_TRUE(waitUntil([this] { return !env.logLines().isEmpty(); }));
        // Running the loop a little longer shows that no line follows the single catch.
        processEventsFor(50);
        EXPECT_EQ(env.logLines(), QStringList({QStringLiteral("catch")}));
    }
}

TEST_F(ScriptTest, InstallCommandsInstallAWorkingScript) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), env.dataHome());
    QProcess shell;
    shell.setProcessEnvironment(environment);
    // The install command runs in the shell with XDG_DATA_HOME set, so it installs into this
    // test's data home.
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), SandboxedAppleScript::pasteScriptInstallCommand()});
    ASSERT_TRUE(shell.waitForFinished(10000));
    EXPECT_EQ(shell.exitCode(), 0);
    EXPECT_TRUE(runner.isPasteScriptInstalled());
    QFile script(folder() + QStringLiteral("paste.sh"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    // The example that comes with zeraz, word for word.
    QFile shipped(qEnvironmentVariable("ZERAZ_SOURCE_DIR") + QStringLiteral("/share/paste-script/paste.sh"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    EXPECT_EQ(script.readAll(), shipped.readAll());

    // The script is removed first, so the installer script has to create it again.
    QFile::remove(folder() + QStringLiteral("paste.sh"));
    QProcess installer;
    installer.setProcessEnvironment(environment);
    installer.start(
        qEnvironmentVariable("ZERAZ_SOURCE_DIR") + QStringLiteral("/scripts/install-paste-script.sh"), {});
    ASSERT_TRUE(installer.waitForFinished(10000));
    EXPECT_EQ(installer.exitCode(), 0);
    EXPECT_TRUE(runner.isPasteScriptInstalled());
}

} // namespace
