// Placeholder until the settings window lands.
#include "app/AppDelegate.h"

#include "platform/Log.h"

void AppDelegate::showSettings() {
    Log::print(QStringLiteral("Would show settings"));
}
