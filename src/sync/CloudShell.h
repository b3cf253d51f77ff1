#pragma once

#include "preferences/VLPreferences.h"

#include <QObject>

#include <functional>

class VLCloudKit;
class VLCloudKitSynchronizer;

// The application's cloud duties: configuring the shared client at start-up, full sync runs
// on request (with progress in the popup), the hourly sync when the user opens a synchronised
// category, the menu's sync item, and rebuilding the connection when the account changes.
// Everything runs on the main thread.
class CloudShell final : public QObject {
    Q_OBJECT
public:
    using ClientProvider = std::function<VLCloudKit&()>;
    using SynchronizerProvider = std::function<VLCloudKitSynchronizer&()>;
    // Shows (true) or clears (false) the sync progress in the popup, when a popup exists.
    using ProgressSeam = std::function<void(bool inProgress)>;

    // Empty providers mean the process-wide client and synchronizer, created on first use.
    CloudShell(UserSettings& settings, AppStatusStore& appDefaults, ClientProvider client = {},
               SynchronizerProvider synchronizer = {});

    void setProgressSeam(ProgressSeam seam) { m_progress = std::move(seam); }

    // Turns the cloud log on, ignores the large payloads, installs zeraz's data source and,
    // with cloud sync on, runs `syncWithCloud` once the zone exists.
    void setupCloud(std::function<void()> syncWithCloud);
    // A full run with progress in the popup; with cloud sync off, forgets the change token.
    void syncWithCloud();
    // `syncWithCloud` unless a sync already started in this clock hour.
    void syncSnippetsIfNeeded();
    // The menu's "sync with iCloud": a full run, nothing shown.
    void handleIcloudButton();
    // The account settings or password changed: connect anew.
    void reconfigureCloud();

private:
    VLCloudKit& client() const;
    VLCloudKitSynchronizer& synchronizer() const;
    void armZoneCallback();

    UserSettings& m_settings;
    AppStatusStore& m_appDefaults;
    ClientProvider m_client;
    SynchronizerProvider m_synchronizer;
    ProgressSeam m_progress;
    std::function<void()> m_syncWithCloud;
};
