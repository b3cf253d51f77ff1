#pragma once

#include <QString>

// The names through which the launcher and the application meet on the session bus.
namespace LauncherBus {
// The application's own bus name while it runs: its bundle identifier.
QString applicationService();
// The launcher's bus name: the bundle identifier followed by ".launcher".
QString launcherService();
// The "killme" signal the application sends to make a running launcher quit; its one
// argument is the application's bundle identifier.
inline constexpr const char* path = "/io/github/zeraz/Launcher";
inline constexpr const char* interface = "io.github.zeraz.Launcher";
inline constexpr const char* killme = "killme";
} // namespace LauncherBus
