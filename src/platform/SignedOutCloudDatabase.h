#pragma once

#include "platform/CloudDatabase.h"

#include <QObject>

// The private database of a user who has not configured a cloud account: every operation
// fails with NotAuthenticated, so the zone save fails and the client stays not ready.
class SignedOutCloudDatabase final : public QObject, public CloudDatabase {
    Q_OBJECT
public:
    explicit SignedOutCloudDatabase(QString reason);

    void saveZone(const CloudRecordZone& zone, ZoneCompletion completion) override;
    void fetchRecord(const CloudRecordID& recordID, RecordCompletion completion) override;
    void saveRecord(const CloudRecord& record, RecordCompletion completion) override;
    void deleteRecord(const CloudRecordID& recordID, DeleteCompletion completion) override;
    void fetchZoneChanges(const CloudRecordZoneID& zoneID,
                          const std::optional<CloudServerChangeToken>& previousToken,
                          ZoneChangesHandlers handlers) override;
    void setLogger(Logger) override {}
    QString description() const override;

private:
    CloudError error() const;
    void later(std::function<void()> work);

    QString m_reason;
};
