#include "cli/CommandBus.h"

#include "config/BuildConfig.h"

QString CommandBus::service() {
    return QString::fromLatin1(BuildConfig::BundleIdentifier);
}
