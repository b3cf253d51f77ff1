#pragma once

#include "platform/CloudDatabase.h"
#include "platform/UserDefaults.h"
#include "store/ManagedObjectContext.h"
#include "sync/VLCloudKitDataSource.h"
#include "sync/VLCloudKitDelegate.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The one component that talks to the cloud: the user's private database and one custom zone
// in it. Uploads, deletes and fetches records of local objects one request at a time, and
// applies the zone's changes since the stored change token to the local store.
//
// Everything runs on the main thread: completions arrive on its event loop, and each
// operation calls its completion exactly once (at once, with a neutral result, when the
// client is not ready).
class VLCloudKit final : public QObject {
    Q_OBJECT
public:
    static inline const QString serverChangeTokenKey = QStringLiteral("VLCloudKit-ServerChangeToken");

    // `privateDB` is the container's private database; the zone save starts at once.
    VLCloudKit(ManagedObjectContext* moc, QString identifier, QString zoneName,
               std::shared_ptr<CloudDatabase> privateDB,
               UserDefaults& userDefaults = UserDefaults::standard());
    ~VLCloudKit() override;

    // The application's container, "iCloud.<BundleIdentifier>", and its one zone.
    static QString applicationContainerIdentifier();
    static inline const QString applicationZoneName = QStringLiteral("VLCloudKit");

    // Class-wide settings.
    static const QStringList& ignoredEntities();
    static void setIgnoredEntities(const QStringList& names);
    static bool loggingEnabled();
    static void setLoggingEnabled(bool enabled);
    // The cloud log: "--VLCloudKit: " + message, only while logging is enabled.
    static void log(const QString& message);

    // --- operations ---
    void fetchCKRecordOf(const ManagedObjectPtr& object,
                         std::function<void(std::optional<CloudRecord>)> completion);
    void queryUpdates(
        std::function<void(QList<ManagedObjectPtr>, QStringList, std::optional<CloudError>)> completion);
    void save(const ManagedObjectPtr& object, std::function<void(ManagedObjectPtr)> completion);
    // Deletes the object's cloud record (`delete` is a C++ keyword).
    void deleteObject(const ManagedObjectPtr& object, std::function<void(bool)> completion);

    // --- state and properties ---
    bool isReady() const { return m_customZone.has_value(); }
    const QString& containerIdentifier() const { return m_identifier; }
    const QString& zoneName() const { return m_zoneName; }
    std::optional<CloudRecordZone> customZone() const { return m_customZone; }
    CloudDatabase* privateDB() const { return m_privateDB.get(); }
    ManagedObjectContext* moc() const { return m_moc; }
    void setMoc(ManagedObjectContext* moc) { m_moc = moc; }
    const std::shared_ptr<VLCloudKitDataSource>& dataSource() const { return m_dataSource; }
    void setDataSource(std::shared_ptr<VLCloudKitDataSource> dataSource) {
        m_dataSource = std::move(dataSource);
    }
    const std::shared_ptr<VLCloudKitDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<VLCloudKitDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::function<void()>& didCreateZone() const { return m_didCreateZone; }
    void setDidCreateZone(std::function<void()> callback) { m_didCreateZone = std::move(callback); }

    // The account changed: drop the old database (its open requests complete as cancelled),
    // forget the change token of the old server, become not ready and save the zone anew.
    void setPrivateDB(std::shared_ptr<CloudDatabase> privateDB);

    // The stored server change token (under "VLCloudKit-ServerChangeToken").
    std::optional<CloudServerChangeToken> serverChangeToken() const;
    void setServerChangeToken(const std::optional<CloudServerChangeToken>& token);

private:
    void saveZone();
    void saveRecord(const ManagedObjectPtr& object, std::optional<CloudRecord> existing,
                    std::function<void(ManagedObjectPtr)> completion);
    void applyChanges(const QList<CloudRecord>& changed, const QList<CloudRecordID>& deleted,
                      const std::optional<CloudError>& error,
                      const std::function<void(QList<ManagedObjectPtr>, QStringList,
                                               std::optional<CloudError>)>& completion,
                      const std::optional<std::optional<CloudServerChangeToken>>& tokenToStore);
    CloudRecordID cloudRecordID(const CKRecordID& recordID) const;

    QString m_identifier;
    QString m_zoneName;
    std::shared_ptr<CloudDatabase> m_privateDB;
    std::optional<CloudRecordZone> m_customZone;
    QPointer<ManagedObjectContext> m_moc;
    std::shared_ptr<VLCloudKitDataSource> m_dataSource;
    std::shared_ptr<VLCloudKitDelegate> m_delegate;
    std::function<void()> m_didCreateZone;
    UserDefaults* m_userDefaults;
    quint64 m_generation = 0;
};
