// The settings window of the real zeraz program, used as a person would: it opens on the first
// launch of a version, a click on a show-history preset rewrites the tray menu's "show
// clipboards" entry and moves the popup to the new shortcut at once.
#include "StatusNotifierWatcherStandIn.h"
#include "TestSupport.h"
#include "ZerazProcess.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

const QString SettingsWindow = QStringLiteral("^zeraz preferences$");
const QString Popup = QStringLiteral("^zeraz$");

// The fourth preset segment (Shift+Super+V), from the window position xdotool reports (the
// settings window has a fixed size).
constexpr int FourthPresetX = 276;
constexpr int FourthPresetY = 354;

bool key(const QString& keys) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

bool click(int x, int y) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                   QStringLiteral("click"), QStringLiteral("1")});
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

// The whole screen: the window with its placement, as the person in front of it sees it.
void screenshot(const QString& name) {
    QString folder = qEnvironmentVariable("ZERAZ_TEST_OUTPUT_DIR");
    if (folder.isEmpty()) {
        folder = qEnvironmentVariable("ZERAZ_BINARY_DIR") + QStringLiteral("/test-output");
    }
    QDir().mkpath(folder);
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QLatin1Char('/') + name);
}

QString showClipboardsEntry(const QStringList& labels) {
    for (const QString& label : labels) {
        if (label.startsWith(QStringLiteral("show clipboards"))) {
            return label;
        }
    }
    return {};
}

TEST(SettingsEndToEndTest, FourthPresetMovesTheShortcutAndTheTrayTitle) {
    ZerazProcess zeraz;
    ASSERT_TRUE(zeraz.isReady());
    StatusNotifierWatcherStandIn tray(zeraz.busAddress());
    ASSERT_TRUE(tray.registered());
    zeraz.setSetting(QStringLiteral("VLPreferences-icloud"), false); // no cloud server in this test
    ASSERT_TRUE(zeraz.start());

    // First launch of this version: the settings window opens by itself.
    std::optional<QRect> window;
    ASSERT_TRUE(
        waitUntil([&] { return (window = ZerazProcess::visibleWindow(SettingsWindow)).has_value(); }, 20000))
        << zeraz.outputText();
    ASSERT_TRUE(waitUntil([&] { return !showClipboardsEntry(tray.menuLabels()).isEmpty(); }, 10000))
        << zeraz.outputText();
    EXPECT_EQ(showClipboardsEntry(tray.menuLabels()), QStringLiteral("show clipboards    \u2325V"));
    processEventsFor(500); // let it paint
    screenshot(QStringLiteral("settings-e2e-first-launch.png"));

    ASSERT_TRUE(click(window->x() + FourthPresetX, window->y() + FourthPresetY));
    EXPECT_TRUE(waitUntil(
        [&] {
            return showClipboardsEntry(tray.menuLabels()) ==
                   QStringLiteral("show clipboards    \u21E7\u2318V");
        },
        10000))
        << showClipboardsEntry(tray.menuLabels()).toStdString();
    QSettings settings(zeraz.settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("VLPreferences-pasteKey")).toInt(), 9);
    EXPECT_EQ(settings.value(QStringLiteral("VLPreferences-pasteModifierKey")).toInt(), 0x120000);
    processEventsFor(300);
    screenshot(QStringLiteral("settings-e2e-fourth-preset.png"));

    // Alt+V belongs to the other applications again.
    ASSERT_TRUE(key(QStringLiteral("alt+v")));
    processEventsFor(2000);
    EXPECT_FALSE(ZerazProcess::visibleWindow(Popup).has_value());

    EXPECT_TRUE(waitUntil(
        [&] {
            key(QStringLiteral("shift+super+v"));
            return waitUntil([&] { return ZerazProcess::visibleWindow(Popup).has_value(); }, 1500);
        },
        10000))
        << zeraz.outputText();
    EXPECT_TRUE(zeraz.isRunning());
}

} // namespace
