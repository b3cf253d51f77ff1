#pragma once

#include <QString>

#include <functional>

// Which of Qt's platforms zeraz runs on, chosen before the application object exists.
//
// In a Wayland session whose compositor lets clipboard managers in (a data-control
// protocol), zeraz is a native Wayland client. Everywhere else (X11 sessions, and GNOME's
// Wayland sessions, which offer no data-control) it runs on X11, through XWayland where
// needed. The environment variable ZERAZ_PLATFORM (or the setting of the same meaning),
// "x11" or "wayland", forces either.
struct PlatformChoice {
    enum class Platform { X11, Wayland };

    Platform platform = Platform::X11;
    // Qt's platform plugin for it: "xcb" or "wayland".
    QString qtPlatform() const;
    // One line saying what works in this session; empty when everything does.
    QString note;
    // The data-control protocol the compositor offers; empty when none.
    QString dataControl;

    // `forced`: "x11", "wayland" or empty. `waylandDisplay`: $WAYLAND_DISPLAY.
    // `probeDataControl` asks the compositor which data-control manager it offers (empty: none).
    static PlatformChoice choose(const QString& forced, const QString& waylandDisplay,
                                 const std::function<QString()>& probeDataControl);
};
