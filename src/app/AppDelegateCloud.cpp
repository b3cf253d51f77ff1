// The application's cloud duties: configuring the shared client at start-up, full sync runs
// with progress in the popup, the hourly sync and the menu's sync item. The work itself is
// CloudShell's (src/sync); this file connects it to the popup.
#include "app/AppDelegate.h"

#include "presentation/ClipboardsViewController.h"
#include "presentation/ClipboardsWindowController.h"
#include "sync/CloudShell.h"

CloudShell& AppDelegate::cloudShell() {
    if (!m_cloudShell) {
        m_cloudShell = std::make_shared<CloudShell>(m_settings, m_appDefaults);
        QPointer<AppDelegate> self(this);
        m_cloudShell->setProgressSeam([self](bool inProgress) {
            // Only a popup that exists at this moment shows it; none is created for it.
            if (!self || !self->m_clipboardsWindowController) {
                return;
            }
            ClipboardsViewController* list = self->m_clipboardsWindowController->contentViewController();
            if (list == nullptr) {
                return;
            }
            if (inProgress) {
                list->startProgress();
            } else {
                list->stopProgress();
            }
        });
    }
    return *m_cloudShell;
}

void AppDelegate::setupCloud() {
    QPointer<AppDelegate> self(this);
    cloudShell().setupCloud([self] {
        if (self) {
            self->syncWithCloud();
        }
    });
}

void AppDelegate::syncWithCloud() {
    cloudShell().syncWithCloud();
}

void AppDelegate::syncSnippetsIfNeeded() {
    cloudShell().syncSnippetsIfNeeded();
}

void AppDelegate::handleIcloudButton() {
    cloudShell().handleIcloudButton();
}

void AppDelegate::reconfigureCloud() {
    cloudShell().reconfigureCloud();
}
