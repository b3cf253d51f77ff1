// zeraz as a user gets it: the Debian package from cpack, unpacked with dpkg -x into a scratch
// root, checked as the desktop checks it (desktop-file-validate, appstreamcli) and run from
// there. The installed program must find its own files from where it is installed.
#include "TestSupport.h"
#include "ZerazProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Outcome of one child process: exitCode is -1 after a crash or a timeout, and on a timeout err
// holds "did not finish" instead of the child's stderr.
struct Finished {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to completion and reads all its output at the end. The default limit of ten
// minutes allows for cpack. An empty workingDirectory keeps the current one. A program that cannot
// start also fails waitForFinished, so it comes back as "did not finish".
Finished run(const QString& program, const QStringList& arguments, const QString& workingDirectory = {},
             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
             int timeoutMs = 600000) {
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Finished result;
    if (!process.waitForFinished(timeoutMs)) {
        // Killed and reaped so that no child outlives the test.
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("did not finish");
        return result;
    }
    // A crash gives -1 whatever exit code QProcess holds.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The programs this test runs; a missing one fails the test (the CI installs them).
void requireTools() {
    // An ASSERT in this void helper only leaves the helper, but the fatal failure it records still
    // keeps gtest from running the test body after SetUp.
    for (const char* tool :
         {"cpack", "dpkg-deb", "desktop-file-validate", "appstreamcli", "gzip", "xdotool"}) {
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            << tool << " is missing";
    }
}

// The package is built once for all tests of the suite.
class PackageTest : public ::testing::Test {
protected:
    // Builds the package once into a suite-owned temporary directory, running cpack in the build
    // tree named by ZERAZ_BINARY_DIR, then unpacks it under root(). Nothing is asserted here: on
    // failure s_deb stays empty, and each test's SetUp fails while showing cpack's output.
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        const QString packages = s_dir->filePath(QStringLiteral("packages"));
        const Finished cpack =
            run(QStringLiteral("cpack"),
                {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), packages},
                qEnvironmentVariable("ZERAZ_BINARY_DIR"));
        s_cpackOutput = cpack.out + cpack.err;
        const QStringList debs = QDir(packages).entryList({QStringLiteral("zeraz_*.deb")}, QDir::Files);
        // Exactly one zeraz_*.deb is required; zero or several leave s_deb empty.
        if (cpack.exitCode == 0 && debs.size() == 1) {
            s_deb = QDir(packages).filePath(debs.first());
            // The unpack result is not checked; a failed unpack shows up later as missing
            // installed files.
            run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), s_deb, root()});
        }
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override {
        requireTools();
        ASSERT_FALSE(s_deb.isEmpty()) << s_cpackOutput.toStdString();
    }

    static QString root() { return s_dir->filePath(QStringLiteral("root")); }
    // For example, installed("bin/zeraz") is <temp>/root/usr/bin/zeraz, where the package would
    // put /usr/bin/zeraz.
    static QString installed(const QString& path) { return root() + QStringLiteral("/usr/") + path; }
    // Reads one control field, such as Depends, straight from the package file; trimmed so
    // comparisons ignore the trailing newline.
    static QString field(const QString& name) {
        return run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), s_deb, name}).out.trimmed();
    }

    static QTemporaryDir* s_dir;
    static QString s_deb;
    static QString s_cpackOutput;
};

QTemporaryDir* PackageTest::s_dir = nullptr;
QString PackageTest::s_deb;
QString PackageTest::s_cpackOutput;

TEST_F(PackageTest, DeclaresWhatZerazNeedsAtRunTime) {
    EXPECT_EQ(field(QStringLiteral("Package")), QStringLiteral("zeraz"));
    const QString depends = field(QStringLiteral("Depends"));
    // Each name is looked for as a substring of the whole Depends line, so version constraints
    // next to it do not matter.
    for (const char* package :
         {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6dbus6", "libqt6sql6-sqlite", "libqt6svg6",
          "libsecret-1-0", "libxcb1", "libxkbcommon-x11-0"}) {
        EXPECT_TRUE(depends.contains(QString::fromLatin1(package)))
            << package << " in " << depends.toStdString();
    }
    EXPECT_TRUE(field(QStringLiteral("Recommends")).contains(QStringLiteral("xdotool")));
    // Every package named must exist: the ones this machine runs zeraz with are installed.
    for (const QString& dependency : depends.split(QLatin1Char(','))) {
        // Entries are comma-separated, for example "libqt6core6 (>= 6.2)"; the first word is the
        // package name, and dpkg-query -W fails for a package not installed on this machine.
        const QString name = dependency.trimmed().section(QLatin1Char(' '), 0, 0);
        EXPECT_EQ(run(QStringLiteral("dpkg-query"), {QStringLiteral("-W"), name}).exitCode, 0)
            << name.toStdString();
    }
    EXPECT_TRUE(QFileInfo(installed(QStringLiteral("bin/zeraz"))).isExecutable());
    EXPECT_TRUE(QFileInfo(installed(QStringLiteral("bin/zeraz-launcher"))).isExecutable());
}

TEST_F(PackageTest, InstalledFilesPassTheDesktopValidatorsAndTheProgramFindsItsDocumentation) {
    // No display and no session bus: version and help still answer.
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    bare.remove(QStringLiteral("DISPLAY"));
    bare.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    const QString zeraz = installed(QStringLiteral("bin/zeraz"));
    // A 10-second limit instead of run's default, since version and help should answer at once.
    const Finished version = run(zeraz, {QStringLiteral("--version")}, {}, bare, 10000);
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_EQ(version.out, QStringLiteral("zeraz 1.0\n"));
    const Finished help = run(zeraz, {QStringLiteral("--help")}, {}, bare, 10000);
    EXPECT_EQ(help.exitCode, 0);
    // canonicalFilePath resolves links in the temporary path and is empty when the directory does
    // not exist, hence the assert. Help must print this very path, which shows the program found
    // its documentation from the place it was unpacked to.
    const QString documentation = QFileInfo(installed(QStringLiteral("share/doc/zeraz"))).canonicalFilePath();
    ASSERT_FALSE(documentation.isEmpty());
    EXPECT_TRUE(help.out.contains(documentation)) << help.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(documentation + QStringLiteral("/paste-script.html")));
    EXPECT_TRUE(QFileInfo(documentation + QStringLiteral("/examples/paste.sh")).isExecutable());

    const QString desktop = installed(QStringLiteral("share/applications/io.github.zeraz.desktop"));
    const Finished desktopCheck = run(QStringLiteral("desktop-file-validate"), {desktop});
    EXPECT_EQ(desktopCheck.exitCode, 0) << desktopCheck.out.toStdString() << desktopCheck.err.toStdString();
    QFile desktopFile(desktop);
    ASSERT_TRUE(desktopFile.open(QIODevice::ReadOnly));
    // Exec names the final /usr/bin path, not the scratch root.
    EXPECT_TRUE(desktopFile.readAll().contains("\nExec=/usr/bin/zeraz\n"));

    const QString metainfo = installed(QStringLiteral("share/metainfo/io.github.zeraz.metainfo.xml"));
    // validate checks the metainfo file alone, validate-tree the unpacked /usr as a whole;
    // --no-net keeps both offline.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo},
          QStringList{QStringLiteral("validate-tree"), QStringLiteral("--no-net"),
                      root() + QStringLiteral("/usr")}}) {
        const Finished check = run(QStringLiteral("appstreamcli"), arguments);
        EXPECT_EQ(check.exitCode, 0) << arguments.first().toStdString() << ": " << check.out.toStdString();
    }

    EXPECT_TRUE(QFileInfo::exists(
        installed(QStringLiteral("share/icons/hicolor/scalable/apps/io.github.zeraz.svg"))));
    // Each PNG must have exactly its nominal size; a missing or unreadable file gives a null
    // image, whose size fails the check.
    for (const int size : {48, 256}) {
        const QImage icon(
            installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/io.github.zeraz.png").arg(size)));
        EXPECT_EQ(icon.size(), QSize(size, size));
    }
    const Finished manual =
        run(QStringLiteral("gzip"),
            {QStringLiteral("-dc"), installed(QStringLiteral("share/man/man1/zeraz.1.gz"))});
    // Decompressed to stdout; the page must begin with the .TH header for section 1.
    EXPECT_TRUE(manual.out.startsWith(QStringLiteral(".TH ZERAZ 1"))) << manual.err.toStdString();
    EXPECT_TRUE(manual.out.contains(QStringLiteral("io.github.zeraz")));
}

// The checkbox "launch at login" in the settings window, from the window position xdotool
// reports (the window has a fixed size).
constexpr int LaunchAtLoginX = 98;
// Offsets from the window's top-left corner; if the window's layout changes, the click misses the
// checkbox.
constexpr int LaunchAtLoginY = 75;

TEST_F(PackageTest, TheInstalledProgramStartsAtLoginThroughItsOwnLauncher) {
    ZerazProcess zeraz;
    ASSERT_TRUE(zeraz.isReady());
    zeraz.setProgram(installed(QStringLiteral("bin/zeraz")));
    zeraz.setSetting(QStringLiteral("VLPreferences-icloud"), false);
    ASSERT_TRUE(zeraz.start());
    // First launch: the settings window opens by itself.
    std::optional<QRect> window;
    // The assignment inside the lambda keeps the found rectangle for the click below.
    ASSERT_TRUE(waitUntil(
        [&] {
            return (window = ZerazProcess::visibleWindow(QStringLiteral("^zeraz preferences$"))).has_value();
        },
        20000))
        << zeraz.outputText();
    // A half-second pause before clicking, so the window is ready for input.
    processEventsFor(500);
    const Finished click =
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(window->x() + LaunchAtLoginX),
             QString::number(window->y() + LaunchAtLoginY), QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_EQ(click.exitCode, 0);

    // The click should make the program write its autostart entry under the test's own config
    // directory; it is then validated like the packaged desktop file.
    const QString entry = zeraz.path(QStringLiteral("config/autostart/io.github.zeraz.launcher.desktop"));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(entry); }, 10000)) << zeraz.outputText();
    const Finished check = run(QStringLiteral("desktop-file-validate"), {entry});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();

    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString exec;
    // If there are several Exec= lines, the last one wins.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Exec="))) {
            exec = line.mid(5);
        }
    }
    // A quoted path without characters that need escaping here.
    if (exec.startsWith(QLatin1Char('"')) && exec.endsWith(QLatin1Char('"'))) {
        // Strips one pair of quotes, so a quoted path becomes the bare path compared next.
        exec = exec.mid(1, exec.size() - 2);
    }
    // The entry must point at the launcher inside the unpacked root, so the program took the path
    // from where it is installed, not from /usr.
    EXPECT_EQ(exec, installed(QStringLiteral("bin/zeraz-launcher")));
    ASSERT_TRUE(QFileInfo(exec).isExecutable()) << exec.toStdString();

    // At login with zeraz already running, that launcher leaves at once.
    const Finished launcher = run(exec, {}, {}, zeraz.environment(), 20000);
    EXPECT_EQ(launcher.exitCode, 0);
    EXPECT_TRUE(launcher.out.contains(QStringLiteral("Launcher: zeraz is already running")))
        << launcher.out.toStdString();
    // The launcher must leave the running program alone.
    EXPECT_TRUE(zeraz.isRunning());
}

// `make install` and `make uninstall`, into a scratch prefix.
TEST(InstallRules, UninstallRemovesWhatInstallPutInPlace) {
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("prefix"));
    const QString binary = qEnvironmentVariable("ZERAZ_BINARY_DIR");
    // With --prefix the install goes to the scratch directory; cmake also writes
    // install_manifest.txt in the build tree, listing each installed file.
    const Finished install = run(QStringLiteral("cmake"),
                                 {QStringLiteral("--install"), binary, QStringLiteral("--prefix"), prefix});
    ASSERT_EQ(install.exitCode, 0) << install.err.toStdString();
    const QString manifest = dir.filePath(QStringLiteral("manifest.txt"));
    // Copied out of the build tree because the uninstall script is expected to delete the manifest
    // it is given, as checked at the end.
    ASSERT_TRUE(QFile::copy(binary + QStringLiteral("/install_manifest.txt"), manifest));
    EXPECT_TRUE(QFileInfo(prefix + QStringLiteral("/bin/zeraz")).isExecutable());
    QFile desktop(prefix + QStringLiteral("/share/applications/io.github.zeraz.desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    // The desktop file carries the prefix chosen at install time, here the scratch one.
    EXPECT_TRUE(desktop.readAll().contains(("\nExec=" + prefix + "/bin/zeraz\n").toUtf8()));
    desktop.close();

    const Finished uninstall =
        run(QStringLiteral("cmake"),
            {QStringLiteral("-DMANIFEST=") + manifest,
             QStringLiteral("-DDOC_DIR=") + prefix + QStringLiteral("/share/doc/zeraz"), QStringLiteral("-P"),
             QStringLiteral(ZERAZ_SOURCE_ROOT "/cmake/Uninstall.cmake")});
    ASSERT_EQ(uninstall.exitCode, 0) << uninstall.err.toStdString();
    QStringList left;
    QDirIterator files(prefix, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        left.append(files.next());
    }
    // Any file left under the prefix fails the test and is listed.
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    // The documentation directory itself must be gone, not only its files.
    EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/share/doc/zeraz")));
    EXPECT_FALSE(QFileInfo::exists(manifest));
}

} // namespace
