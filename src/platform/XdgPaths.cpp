/*
 * Resolves the XDG data and config base folders from the environment. A variable that is unset,
 * empty or relative falls back to a fixed folder under the home directory.
 */
#include "platform/XdgPaths.h"

#include <QDir>

namespace {
QString fromEnvironment(const char* variable, const QString& fallbackUnderHome) {
    const QString configured = qEnvironmentVariable(variable);
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured)) {
        // cleanPath removes doubled and trailing slashes and "." or ".." parts, so "/tmp//cfg/"
        // becomes "/tmp/cfg".
        return QDir::cleanPath(configured);
    }
    // With home "/home/u" and XDG_CONFIG_HOME set to "cfg", configHome() gives "/home/u/.config".
    return QDir::homePath() + QLatin1Char('/') + fallbackUnderHome;
}
} // namespace

QString XdgPaths::dataHome() {
    return fromEnvironment("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString XdgPaths::configHome() {
    return fromEnvironment("XDG_CONFIG_HOME", QStringLiteral(".config"));
}
