// The application's cloud duties: configuring the client at start-up, full sync runs with
// progress in the popup, the hourly sync and the menu's sync item. The work itself is
// CloudShell's (src/sync); the constructor connects its progress to the popup.
#include "app/AppDelegate.h"

void AppDelegate::setupCloud() {
    m_cloudShell.setupCloud();
}

void AppDelegate::syncWithCloud() {
    m_cloudShell.syncWithCloud();
}

void AppDelegate::syncSnippetsIfNeeded() {
    m_cloudShell.syncSnippetsIfNeeded();
}

void AppDelegate::handleIcloudButton() {
    m_cloudShell.handleIcloudButton();
}

void AppDelegate::reconfigureCloud() {
    m_cloudShell.reconfigureCloud();
}
