/*
 * Both names come from BuildConfig's bundle identifier, so the launcher and the application agree
 * on them without any exchange.
 */
#include "launcher/LauncherBus.h"

#include "config/BuildConfig.h"

QString LauncherBus::applicationService() {
    return QString::fromLatin1(BuildConfig::BundleIdentifier);
}

QString LauncherBus::launcherService() {
    return applicationService() + QStringLiteral(".launcher");
}
