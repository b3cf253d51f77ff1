#pragma once

#include "platform/CloudRecord.h"

#include <QString>

#include <functional>
#include <optional>

// The user's private cloud database. Every operation is asynchronous and calls its completion
// exactly once, later, on the main thread's event loop (never from inside the call). A database
// that goes away first completes what is still open with a Cancelled error.
class CloudDatabase {
public:
    using ZoneCompletion = std::function<void(std::optional<CloudRecordZone>, std::optional<CloudError>)>;
    using RecordCompletion = std::function<void(std::optional<CloudRecord>, std::optional<CloudError>)>;
    using DeleteCompletion = std::function<void(std::optional<CloudRecordID>, std::optional<CloudError>)>;
    using Logger = std::function<void(const QString&)>;

    // A zone-changes fetch reports records one by one, then completes the zone. While more
    // changes are coming it fetches on by itself and completes the zone again; the last call
    // has `moreComing` false or carries an error. Nothing is reported after an error.
    struct ZoneChangesHandlers {
        std::function<void(const CloudRecord&)> recordChanged;
        std::function<void(const CloudRecordID&, const QString& recordType)> recordDeleted;
        std::function<void(const CloudRecordZoneID&, std::optional<CloudServerChangeToken> newToken,
                           const QByteArray& clientChangeTokenData, bool moreComing,
                           std::optional<CloudError>)>
            zoneFetchCompleted;
    };

    virtual ~CloudDatabase() = default;

    // Creates the zone when it is missing; an existing zone counts as saved.
    virtual void saveZone(const CloudRecordZone& zone, ZoneCompletion completion) = 0;
    // A missing record is an UnknownItem error.
    virtual void fetchRecord(const CloudRecordID& recordID, RecordCompletion completion) = 0;
    // A record whose change tag is not the server's current one fails with ServerRecordChanged;
    // the saved record carries the new change tag.
    virtual void saveRecord(const CloudRecord& record, RecordCompletion completion) = 0;
    // Deleting a record that is already gone succeeds.
    virtual void deleteRecord(const CloudRecordID& recordID, DeleteCompletion completion) = 0;
    // All changes of the zone since `previousToken` (everything when absent).
    virtual void fetchZoneChanges(const CloudRecordZoneID& zoneID,
                                  const std::optional<CloudServerChangeToken>& previousToken,
                                  ZoneChangesHandlers handlers) = 0;

    // Where problems that are not an operation's result (a skipped malformed record) are told.
    virtual void setLogger(Logger logger) = 0;
    // The account and database, for log lines; never a credential.
    virtual QString description() const = 0;
};
