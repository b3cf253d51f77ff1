#pragma once

#include "platform/CloudDatabase.h"
#include "preferences/VLPreferences.h"

#include <QObject>

#include <functional>
#include <memory>

class VLCloudKit;
class VLCloudKitSynchronizer;

// The application's cloud duties: configuring the client at start-up, full sync runs on
// request (with progress for the popup), the hourly sync when the user opens a synchronised
// category, the menu's sync item, and connecting anew when the account changes.
// Everything runs on the main thread.
class CloudShell final : public QObject {
    Q_OBJECT
public:
    // The private database of the account configured now (the account may have changed).
    using DatabaseFactory = std::function<std::shared_ptr<CloudDatabase>()>;

    CloudShell(UserSettings& settings, AppStatusStore& appDefaults, VLCloudKit& client,
               VLCloudKitSynchronizer& synchronizer, DatabaseFactory accountDatabase,
               QObject* parent = nullptr);

    // Turns the cloud log on, ignores the large payloads, installs zeraz's data source and,
    // with cloud sync on, runs `syncWithCloud` once the zone exists.
    void setupCloud();
    // A full run with progress; with cloud sync off, forgets the change token.
    void syncWithCloud();
    // `syncWithCloud` unless a sync already started in this clock hour.
    void syncSnippetsIfNeeded();
    // The menu's "sync with iCloud": a full run, nothing shown.
    void handleIcloudButton();
    // The account settings or password changed: connect anew.
    void reconfigureCloud();

    VLCloudKitSynchronizer& synchronizer() const { return m_synchronizer; }

Q_SIGNALS:
    // A full run of syncWithCloud started (true) or finished (false).
    void syncProgressChanged(bool inProgress);

private:
    void armZoneCallback();

    UserSettings& m_settings;
    AppStatusStore& m_appDefaults;
    VLCloudKit& m_client;
    VLCloudKitSynchronizer& m_synchronizer;
    DatabaseFactory m_accountDatabase;
};
