// Placeholder until cloud sync lands: nothing is synchronised yet.
#include "app/AppDelegate.h"

void AppDelegate::setupCloud() {}

void AppDelegate::syncWithCloud() {}

void AppDelegate::syncSnippetsIfNeeded() {}

void AppDelegate::handleIcloudButton() {}

void AppDelegate::reconfigureCloud() {}
