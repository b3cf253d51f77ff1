#pragma once

#include "platform/CloudDatabase.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <optional>

// A private cloud database held in memory, for unit tests. It behaves like the server:
// change tags, a change sequence per zone, paged zone-changes fetches, tombstones for
// deletions. Tests can fail chosen requests, page the changes, act as another client and
// read the log of requests it received.
class InMemoryCloudDatabase final : public CloudDatabase {
public:
    enum class Operation { SaveZone, FetchRecord, SaveRecord, DeleteRecord, FetchZoneChanges };

    InMemoryCloudDatabase() = default;

    void saveZone(const CloudRecordZone& zone, ZoneCompletion completion) override;
    void fetchRecord(const CloudRecordID& recordID, RecordCompletion completion) override;
    void saveRecord(const CloudRecord& record, RecordCompletion completion) override;
    void deleteRecord(const CloudRecordID& recordID, DeleteCompletion completion) override;
    void fetchZoneChanges(const CloudRecordZoneID& zoneID,
                          const std::optional<CloudServerChangeToken>& previousToken,
                          ZoneChangesHandlers handlers) override;
    void setLogger(Logger logger) override { m_logger = std::move(logger); }
    QString description() const override { return QStringLiteral("<in-memory cloud database>"); }

    // --- test controls ---
    void setSignedIn(bool signedIn) { m_signedIn = signedIn; }
    // The next `count` requests of `operation` fail with `error`.
    void failNext(Operation operation, CloudError error, int count = 1);
    // A zone-changes fetch fails when it reaches page `pageIndex` (0 = the first page).
    void failZoneChangesAtPage(int pageIndex, CloudError error);
    void setChangesPageSize(int size) { m_pageSize = size; }

    // Requests received, in order: "saveZone Z", "fetchRecord NAME", "saveRecord NAME",
    // "deleteRecord NAME", "fetchZoneChanges TOKEN" (TOKEN "none" for a full fetch).
    const QStringList& requests() const { return m_requests; }
    // The most requests that were ever open at the same time.
    int maxRequestsInFlight() const { return m_inFlight->maximum; }
    void clearRequests() { m_requests.clear(); }

    // Another client at work: writes land at once, with a new change tag and sequence.
    CloudRecord putRecord(const CloudRecord& record);
    void removeRecord(const CloudRecordID& recordID);
    std::optional<CloudRecord> record(const CloudRecordID& recordID) const;
    QList<CloudRecord> records(const QString& zoneName) const;
    bool hasZone(const QString& zoneName) const { return m_zones.contains(zoneName); }

private:
    struct Entry {
        CloudRecord record;
        QString recordType;
        bool deleted = false;
        qint64 sequence = 0;
        int revision = 0;
    };
    struct Zone {
        QMap<QString, Entry> entries;
        qint64 sequence = 0;
    };

    std::optional<CloudError> takeFailure(Operation operation);
    CloudRecord store(Zone& zone, const CloudRecord& record);
    // Hands a result over on a later turn of the event loop, counting open requests.
    void later(std::function<void()> work);
    struct InFlight {
        int open = 0;
        int maximum = 0;
    };

    bool m_signedIn = true;
    QHash<QString, Zone> m_zones;
    QMap<Operation, QList<CloudError>> m_failures;
    std::optional<std::pair<int, CloudError>> m_changesFailure;
    int m_pageSize = 50;
    QStringList m_requests;
    Logger m_logger;
    std::shared_ptr<InFlight> m_inFlight = std::make_shared<InFlight>();
};
