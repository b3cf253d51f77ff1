/*
 * Drives cloud sync for the application over one client and its synchronizer. setupCloud must run
 * first to configure the client. syncWithCloud and syncSnippetsIfNeeded start full runs bracketed
 * by syncProgressChanged, while handleIcloudButton starts one silently. Each completion is
 * deferred to the event loop and guarded by a QPointer, so a shell destroyed in the meantime is
 * never touched.
 */
#include "sync/CloudShell.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "sync/VLCloudKit.h"
#include "sync/VLCloudKitSynchronizer.h"
#include "sync/ZerazCloudKitDataSource.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

CloudShell::CloudShell(UserSettings& settings, AppStatusStore& appDefaults, VLCloudKit& client,
                       VLCloudKitSynchronizer& synchronizer, DatabaseFactory accountDatabase, QObject* parent)
    : QObject(parent), m_settings(settings), m_appDefaults(appDefaults), m_client(client),
      m_synchronizer(synchronizer), m_accountDatabase(std::move(accountDatabase)) {}

void CloudShell::setupCloud() {
    VLCloudKit::setLoggingEnabled(true);
    VLCloudKit::setIgnoredEntities({QStringLiteral("CClipboardLargeData")});
    m_client.setDataSource(std::make_shared<ZerazCloudKitDataSource>(m_client.moc()));
    armZoneCallback();
}

void CloudShell::armZoneCallback() {
    // With cloud sync off no callback is installed here, so creating the zone does not start a
    // sync.
    if (!m_settings.getBool(UserPreferences::icloud)) {
        return;
    }
    QPointer<CloudShell> self(this);
    m_client.setDidCreateZone([self] {
        // Run from a fresh turn of the event loop, not from inside the client's callback.
        QTimer::singleShot(0, QCoreApplication::instance(), [self] {
            if (self) {
                self->syncWithCloud();
            }
        });
    });
}

void CloudShell::syncWithCloud() {
    if (!m_settings.getBool(UserPreferences::icloud)) {
        Log::print(QStringLiteral("Icloud is disabled, resetting token"));
        // Removing the stored token makes the next run with sync on fetch the zone's changes from
        // the start.
        m_settings.userDefaults().removeObject(VLCloudKit::serverChangeTokenKey);
        return;
    }
    // Remembered when a run starts, so that the hourly check sees it.
    m_appDefaults.setValue(Clock::now(), AppStatus::lastSyncDate);
    Q_EMIT syncProgressChanged(true);
    QPointer<CloudShell> self(this);
    m_synchronizer.start([self](bool changes) {
        Log::print(QStringLiteral("Sync did finish with changes ") +
                   (changes ? QStringLiteral("true") : QStringLiteral("false")));
        QTimer::singleShot(0, QCoreApplication::instance(), [self] {
            if (self) {
                Q_EMIT self->syncProgressChanged(false);
            }
        });
    });
}

void CloudShell::syncSnippetsIfNeeded() {
    const QDateTime last = m_appDefaults.getDate(AppStatus::lastSyncDate).toLocalTime();
    const QDateTime now = Clock::now().toLocalTime();
    // Same Gregorian year, month, day and hour: already synced in this hour.
    const bool sameHour = last.date() == now.date() && last.time().hour() == now.time().hour();
    if (sameHour) {
        Log::print(QStringLiteral("Snippets already synced in the last hour"));
        return;
    }
    syncWithCloud();
}

void CloudShell::handleIcloudButton() {
    // Unlike syncWithCloud, this records no sync date and emits no progress.
    m_synchronizer.start([](bool) {});
}

void CloudShell::reconfigureCloud() {
    // An empty factory leaves the client with no database, so it stays not ready.
    m_client.setPrivateDB(m_accountDatabase ? m_accountDatabase() : nullptr);
    // Armed again, so that with cloud sync on the new zone's creation starts a sync.
    armZoneCallback();
}
