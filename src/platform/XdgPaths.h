#pragma once

#include <QString>

// The user's base folders on a freedesktop system: $XDG_DATA_HOME and $XDG_CONFIG_HOME when
// they hold an absolute path; unset, empty or relative values mean the defaults under the home
// folder. Read here rather than through QStandardPaths, whose test mode would point elsewhere.
namespace XdgPaths {
QString dataHome();
QString configHome();
} // namespace XdgPaths
