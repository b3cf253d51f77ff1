/*
 * Chooses Qt's platform plugin from a forced choice, the Wayland display variable and a
 * data-control probe, and notes any limits of the session. The probe is a callback, so it runs
 * only when a Wayland session exists and x11 is not forced.
 */
#include "platform/PlatformChoice.h"

QString PlatformChoice::qtPlatform() const {
    return platform == Platform::Wayland ? QStringLiteral("wayland") : QStringLiteral("xcb");
}

PlatformChoice PlatformChoice::choose(const QString& forced, const QString& waylandDisplay,
                                      const std::function<QString()>& probeDataControl) {
    PlatformChoice choice;
    // Case and surrounding spaces are ignored, so " Wayland " forces Wayland. Any value other than
    // x11 or wayland counts as no preference.
    const QString wanted = forced.trimmed().toLower();
    // Forcing x11 returns the default choice (X11, no note) without probing.
    if (wanted == QLatin1String("x11")) {
        return choice;
    }
    // Without a Wayland display the result is always X11. A note is added only if Wayland was
    // asked for.
    if (waylandDisplay.isEmpty()) {
        if (wanted == QLatin1String("wayland")) {
            choice.note =
                QStringLiteral("No Wayland session (WAYLAND_DISPLAY is not set): zeraz runs on X11");
        }
        return choice;
    }
    choice.dataControl = probeDataControl();
    // Wayland is chosen when the compositor offers data-control or Wayland was forced. Forcing it
    // without data-control adds the focus-only note.
    if (!choice.dataControl.isEmpty() || wanted == QLatin1String("wayland")) {
        choice.platform = Platform::Wayland;
        if (choice.dataControl.isEmpty()) {
            choice.note =
                QStringLiteral("Wayland session without clipboard access for managers: zeraz sees copies "
                               "only while one of its windows has focus");
        }
        return choice;
    }
    // A Wayland session without data-control and without a forced choice stays on X11, through
    // XWayland.
    choice.note =
        QStringLiteral("Wayland session without clipboard access for managers: zeraz sees copies made in "
                       "X11 applications only");
    return choice;
}
