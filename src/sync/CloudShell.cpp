#include "sync/CloudShell.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "sync/CloudCredentialStore.h"
#include "sync/VLCloudKit.h"
#include "sync/VLCloudKitAccount.h"
#include "sync/VLCloudKitSynchronizer.h"
#include "sync/ZerazCloudKitDataSource.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

CloudShell::CloudShell(UserSettings& settings, AppStatusStore& appDefaults, ClientProvider client,
                       SynchronizerProvider synchronizer)
    : m_settings(settings), m_appDefaults(appDefaults), m_client(std::move(client)),
      m_synchronizer(std::move(synchronizer)) {}

VLCloudKit& CloudShell::client() const {
    return m_client ? m_client() : VLCloudKit::shared();
}

VLCloudKitSynchronizer& CloudShell::synchronizer() const {
    return m_synchronizer ? m_synchronizer() : VLCloudKitSynchronizer::shared();
}

void CloudShell::setupCloud(std::function<void()> syncWithCloud) {
    VLCloudKit::setLoggingEnabled(true);
    VLCloudKit::setIgnoredEntities({QStringLiteral("CClipboardLargeData")});
    VLCloudKit& ck = client();
    ck.setDataSource(std::make_shared<ZerazCloudKitDataSource>(ck.moc()));
    m_syncWithCloud = std::move(syncWithCloud);
    armZoneCallback();
}

void CloudShell::armZoneCallback() {
    if (!m_settings.getBool(UserPreferences::icloud)) {
        return;
    }
    QPointer<CloudShell> self(this);
    client().setDidCreateZone([self] {
        // Run from a fresh turn of the event loop, not from inside the client's callback.
        QTimer::singleShot(0, QCoreApplication::instance(), [self] {
            if (self && self->m_syncWithCloud) {
                self->m_syncWithCloud();
            }
        });
    });
}

void CloudShell::syncWithCloud() {
    if (!m_settings.getBool(UserPreferences::icloud)) {
        Log::print(QStringLiteral("Icloud is disabled, resetting token"));
        m_settings.userDefaults().removeObject(VLCloudKit::serverChangeTokenKey);
        return;
    }
    // Remembered when a run starts, so that the hourly check sees it.
    m_appDefaults.setValue(Clock::now(), AppStatus::lastSyncDate);
    if (m_progress) {
        m_progress(true);
    }
    QPointer<CloudShell> self(this);
    synchronizer().start([self](bool changes) {
        Log::print(QStringLiteral("Sync did finish with changes ") +
                   (changes ? QStringLiteral("true") : QStringLiteral("false")));
        QTimer::singleShot(0, QCoreApplication::instance(), [self] {
            if (self && self->m_progress) {
                self->m_progress(false);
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
    synchronizer().start([](bool) {});
}

void CloudShell::reconfigureCloud() {
    VLCloudKit& ck = client();
    CloudCredentialStore credentials;
    ck.setPrivateDB(VLCloudKitAccount::makePrivateDatabase(m_settings.userDefaults(), credentials));
    armZoneCallback();
}
