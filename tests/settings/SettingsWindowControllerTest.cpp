/*
 * Checks where the settings window places itself for a recorded mouse X on the primary screen,
 * that it stays above other windows, and that only a user's close emits userClosed. Each placement
 * case stores AppStatus::mouseX before building a fresh controller, so no state carries over
 * between cases.
 */
#include "SettingsTestFixture.h"

#include "settings/SettingsWindowController.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace {

struct SettingsWindowTest : SettingsTestFixture {};

TEST_F(SettingsWindowTest, PlacesItselfWhereThePopupWasOrAgainstTheRightEdge) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect frame = screen->geometry();
    const struct {
        double mouseX;
        int expectedX;
    } cases[] = {{0, frame.x() + frame.width() - 345}, {200.7, 200}, {17, 17}};
    for (const auto& c : cases) {
        status.setValue(c.mouseX, AppStatus::mouseX);
        SettingsWindowController controller(services());
        controller.setScreen(screen);
        controller.placeWindow();
        EXPECT_EQ(controller.window()->geometry(), QRect(c.expectedX, frame.y() + 50, 345, 820)) << c.mouseX;
    }
}

TEST_F(SettingsWindowTest, StaysAboveOtherWindowsAndReportsAUserClose) {
    SettingsWindowController controller(services());
    EXPECT_TRUE(controller.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    int closes = 0;
    QObject::connect(&controller, &SettingsWindowController::userClosed, [&] { ++closes; });
    controller.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    controller.close(); // closing from code is not a user close
    // Events are processed briefly so that a userClosed queued by close() would be counted before
    // the check that none arrived.
    processEventsFor(50);
    EXPECT_EQ(closes, 0);
    controller.showWindow();
    // Closing the window itself, not through the controller, is the user close that must be
    // reported exactly once.
    controller.window()->close();
    EXPECT_TRUE(waitUntil([&] { return closes == 1; }));
}

} // namespace
