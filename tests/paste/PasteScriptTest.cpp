/*
 * Runs the shipped paste.sh under /bin/sh with a PATH holding only generated tool scripts, then
 * reads back which tools were called, the exit code and standard error. Each case in the table
 * wipes the tool folder, writes the tools it needs with chosen exit statuses, and sets
 * WAYLAND_DISPLAY and DISPLAY only when given. A second test runs the real script against a live
 * test compositor and is skipped outside it, or fails when CI is true.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The shipped paste script, run with stand-ins for wtype, ydotool and xdotool that note
// how they were called and succeed or fail as told: which tool does it choose in which
// session, and what does it say when none is there.
struct PasteScriptTest : ::testing::Test {
    // Holds the tool scripts and their shared calls.log; it lives for one test, and the folder is
    // removed when the fixture is destroyed.
    QTemporaryDir tools;

    static QString script() {
        // If ZERAZ_SOURCE_DIR is unset the path starts at the filesystem root and the script is
        // not found.
        return qEnvironmentVariable("ZERAZ_SOURCE_DIR") + QStringLiteral("/share/paste-script/paste.sh");
    }

    // A stand-in tool that appends its name and arguments to calls.log and exits with `status`.
    void addTool(const QString& name, int status) {
        QFile file(tools.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The first arg call fills %1 and %2 with the tool name and log path, the second fills %3
        // with the status; each call appends one line such as "wtype -M ctrl -k v -m ctrl" to the
        // log.
        file.write(QStringLiteral("#!/bin/sh\necho \"%1 $*\" >> \"%2\"\nexit %3\n")
                       .arg(name, tools.filePath(QStringLiteral("calls.log")))
                       .arg(status)
                       .toUtf8());
        file.close();
        // Without the owner execute bit the shell would not run the tool it finds on PATH.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    struct Run {
        int exitCode;
        QStringList calls;
        QString errorOutput;
    };

    Run run(const QString& waylandDisplay, const QString& display) {
        // Starting from an empty environment keeps the caller's session variables, such as a real
        // WAYLAND_DISPLAY, from steering the script.
        QProcessEnvironment environment;
        // Only the stand-ins (and the shell's built-ins) can be found.
        environment.insert(QStringLiteral("PATH"), tools.path());
        // An empty argument leaves the variable unset rather than set to an empty value.
        if (!waylandDisplay.isEmpty()) {
            environment.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay);
        }
        if (!display.isEmpty()) {
            environment.insert(QStringLiteral("DISPLAY"), display);
        }
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("/bin/sh"), {script()});
        process.waitForFinished(10000);
        QFile log(tools.filePath(QStringLiteral("calls.log")));
        QStringList calls;
        // When no tool ran, calls.log does not exist and calls stays empty, which is what the
        // cases expecting no call compare against.
        if (log.open(QIODevice::ReadOnly)) {
            calls = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        return {process.exitCode(), calls, QString::fromUtf8(process.readAllStandardError())};
    }
};

TEST_F(PasteScriptTest, ChoosesTheToolBySession) {
    // Each string is the log line a tool writes: its name followed by the arguments the script
    // passed.
    const QString wtype = QStringLiteral("wtype -M ctrl -k v -m ctrl");
    const QString ydotool = QStringLiteral("ydotool key 29:1 47:1 47:0 29:0");
    const QString xdotool = QStringLiteral("xdotool key --clearmodifiers ctrl+v");
    struct Case {
        const char* name;
        QString waylandDisplay;
        QString display;
        QList<QPair<QString, int>> installed; // tool and its exit status
        QStringList calls;
        int exitCode;
        QString says; // part of the message on standard error
    };
    // With only DISPLAY set xdotool is chosen even when wtype is present; the no-tool cases expect
    // status 127 and an install hint. In the GNOME case wtype exits 1, so both calls are logged in
    // order before ydotool succeeds. The last case installs xdotool but leaves DISPLAY unset, so
    // nothing is called.
    const Case cases[] = {
        {"X11 session",
         {},
         QStringLiteral(":0"),
         {{QStringLiteral("xdotool"), 0}, {QStringLiteral("wtype"), 0}},
         {xdotool},
         0,
         {}},
        {"X11 session without xdotool",
         {},
         QStringLiteral(":0"),
         {{QStringLiteral("wtype"), 0}},
         {},
         127,
         QStringLiteral("apt install xdotool")},
        {"Wayland session with wtype",
         QStringLiteral("wayland-1"),
         QStringLiteral(":0"),
         {{QStringLiteral("wtype"), 0}, {QStringLiteral("ydotool"), 0}, {QStringLiteral("xdotool"), 0}},
         {wtype},
         0,
         {}},
        {"GNOME: wtype refused, ydotool works",
         QStringLiteral("wayland-0"),
         QStringLiteral(":0"),
         {{QStringLiteral("wtype"), 1}, {QStringLiteral("ydotool"), 0}},
         {wtype, ydotool},
         0,
         {}},
        {"Wayland session with ydotool only",
         QStringLiteral("wayland-1"),
         {},
         {{QStringLiteral("ydotool"), 0}},
         {ydotool},
         0,
         {}},
        {"Wayland session with xdotool only (XWayland windows)",
         QStringLiteral("wayland-0"),
         QStringLiteral(":0"),
         {{QStringLiteral("xdotool"), 0}},
         {xdotool},
         0,
         {}},
        {"Wayland session without a tool",
         QStringLiteral("wayland-1"),
         {},
         {{QStringLiteral("xdotool"), 0}},
         {},
         127,
         QStringLiteral("install wtype (apt install wtype) or ydotool")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This also deletes calls.log, so each case starts with an empty log and sees only its own
        // calls.
        for (const QString& name : QDir(tools.path()).entryList(QDir::Files)) {
            QFile::remove(tools.filePath(name));
        }
        for (const auto& [tool, status] : c.installed) {
            addTool(tool, status);
        }
        const Run result = run(c.waylandDisplay, c.display);
        EXPECT_EQ(result.calls, c.calls);
        EXPECT_EQ(result.exitCode, c.exitCode);
        // Cases with an empty says check no message.
        if (!c.says.isEmpty()) {
            EXPECT_TRUE(result.errorOutput.contains(c.says)) << result.errorOutput.toStdString();
        }
    }
}

TEST_F(PasteScriptTest, WtypeReallyTypesInTheTestCompositor) {
    // ZERAZ_TEST_WAYLAND_DISPLAY gives the test session's WAYLAND_DISPLAY; without it or a real
    // wtype on PATH there is nothing to type into.
    const QByteArray display = qgetenv("ZERAZ_TEST_WAYLAND_DISPLAY");
    const bool haveWtype = !QStandardPaths::findExecutable(QStringLiteral("wtype")).isEmpty();
    if (display.isEmpty() || !haveWtype) {
        const std::string why = "needs the test session's sway and wtype (run through scripts/test-env.sh)";
        // On CI a missing session counts as a failure rather than a skip, so the test cannot pass
        // there by doing nothing.
        if (qEnvironmentVariable("CI") == QLatin1String("true")) {
            FAIL() << why;
        }
        GTEST_SKIP() << why;
    }
    // Unlike the table test, the full system environment is kept so the real wtype is found on
    // PATH.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLocal8Bit(display));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("/bin/sh"), {script()});
    ASSERT_TRUE(process.waitForFinished(10000));
    // Only the exit status is checked; standard error is printed when it is not 0.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

} // namespace
