/*
 * Runs PlatformChoice::choose over a table of sessions. Each session gives a forced-platform
 * value, a Wayland display value and what the compositor's data-control probe returns. The test
 * checks the chosen platform, the Qt platform name that follows from it, the note shown to the
 * user, and whether the probe was called at all.
 */
#include "platform/PlatformChoice.h"

#include <gtest/gtest.h>

namespace {

TEST(PlatformChoiceTest, WaylandWhereTheCompositorLetsClipboardManagersIn) {
    using Platform = PlatformChoice::Platform;
    const QString wlr = QStringLiteral("zwlr_data_control_manager_v1");
    // Shared by the GNOME case, where the compositor offers no data-control interface and zeraz
    // falls back to X11 on its own.
    const QString x11Only = QStringLiteral("Wayland session without clipboard access for managers: zeraz "
                                           "sees copies made in X11 applications only");
    struct Case {
        const char* name;
        QString forced;
        QString waylandDisplay;
        // An empty value stands for a compositor that offers no data-control interface.
        QString dataControl; // what the compositor offers
        Platform platform;
        QString note;
        // Whether choose is expected to call the probe for this case.
        bool probes;
    };
    // The forced value is matched ignoring case and surrounding spaces, so " X11 " forces X11 just
    // as "x11" does. An unrecognised value such as "mir" is ignored. A forced "wayland" with no
    // display falls back to X11 with a note and no probe.
    const Case cases[] = {
        {"X11 session", {}, {}, {}, Platform::X11, {}, false},
        {"sway, KDE, Hyprland", {}, QStringLiteral("wayland-1"), wlr, Platform::Wayland, {}, true},
        {"GNOME", {}, QStringLiteral("wayland-0"), {}, Platform::X11, x11Only, true},
        {"X11 forced in a Wayland session",
         QStringLiteral("x11"),
         QStringLiteral("wayland-1"),
         wlr,
         Platform::X11,
         {},
         false},
        {"forced, in any case",
         QStringLiteral(" X11 "),
         QStringLiteral("wayland-1"),
         wlr,
         Platform::X11,
         {},
         false},
        {"Wayland forced on GNOME",
         QStringLiteral("wayland"),
         QStringLiteral("wayland-0"),
         {},
         Platform::Wayland,
         QStringLiteral(
             "Wayland session without clipboard access for managers: zeraz sees copies only while one "
             "of its windows has focus"),
         true},
        {"Wayland forced without a Wayland session",
         QStringLiteral("wayland"),
         {},
         {},
         Platform::X11,
         QStringLiteral("No Wayland session (WAYLAND_DISPLAY is not set): zeraz runs on X11"),
         false},
        {"an unknown value forces nothing",
         QStringLiteral("mir"),
         QStringLiteral("wayland-1"),
         wlr,
         Platform::Wayland,
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool probed = false;
        // The probe lambda records that it ran and returns what this case's compositor offers.
        const PlatformChoice choice = PlatformChoice::choose(c.forced, c.waylandDisplay, [&] {
            probed = true;
            return c.dataControl;
        });
        EXPECT_EQ(choice.platform, c.platform);
        // Wayland maps to "wayland"; every other platform maps to "xcb".
        EXPECT_EQ(choice.qtPlatform(),
                  c.platform == Platform::Wayland ? QStringLiteral("wayland") : QStringLiteral("xcb"));
        EXPECT_EQ(choice.note, c.note);
        // The compositor is asked only when the answer matters.
        EXPECT_EQ(probed, c.probes);
    }
}

} // namespace
