/*
 * Checks the XDG autostart backend against a temporary config home: enabling writes a desktop
 * entry whose Exec line quotes and escapes the launcher path, disabling deletes it, and a blocked
 * autostart folder makes enabling report failure. Each test builds its own TestEnvironment, so an
 * entry written by one test never reaches the other.
 */
#include "platform/linux/XdgAutostartLoginItems.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

const QString launcherId = QStringLiteral("io.github.zeraz.launcher");

TEST(XdgAutostartLoginItems, WritesAnEntryThatStartsTheLauncherAndRemovesIt) {
    TestEnvironment env;
    // The path holds a space, double quotes, a dollar sign and a percent sign, and each needs its
    // own escape in the written Exec value.
    XdgAutostartLoginItems items(QStringLiteral("/opt/my \"tools\"/$HOME/100%/zeraz-launcher"));
    const QString path = env.configHome() + QStringLiteral("/autostart/io.github.zeraz.launcher.desktop");
    EXPECT_EQ(XdgAutostartLoginItems::entryPath(launcherId), path);
    EXPECT_FALSE(items.isEnabled(launcherId));

    ASSERT_TRUE(items.setEnabled(launcherId, true));
    EXPECT_TRUE(items.isEnabled(launcherId));
    // The whole file is read back so the Exec value is checked exactly as written: a double quote
    // is first escaped to \" for the Exec argument and that backslash is then doubled as a string
    // escape, giving \\" in the file; $ likewise ends as \\$, and % is doubled to %%.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nType=Application\n")));
    // Quoted for the Exec key, then escaped as a desktop string value.
    EXPECT_TRUE(entry.contains(
        QStringLiteral("\nExec=\"/opt/my \\\\\"tools\\\\\"/\\\\$HOME/100%%/zeraz-launcher\"\n")))
        << entry.toStdString();

    ASSERT_TRUE(items.setEnabled(launcherId, false));
    EXPECT_FALSE(QFileInfo::exists(path));
    // Removing what is not there is still the requested state.
    EXPECT_TRUE(items.setEnabled(launcherId, false));
}

TEST(XdgAutostartLoginItems, ReportsFailureWhenTheFolderCannotBeWritten) {
    TestEnvironment env;
    // A file where the autostart folder should be.
    QFile blocker(env.configHome() + QStringLiteral("/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    XdgAutostartLoginItems items(QStringLiteral("/usr/bin/zeraz-launcher"));
    // The autostart path is a regular file, so no folder can be made there and setEnabled returns
    // false; isEnabled stays false because no entry was written.
    EXPECT_FALSE(items.setEnabled(launcherId, true));
    EXPECT_FALSE(items.isEnabled(launcherId));
}

} // namespace
