#pragma once

#include "platform/CloudRecord.h"

#include <QJsonObject>
#include <QJsonValue>

#include <optional>

// Turns cloud records into CouchDB documents and back. A document carries `_id` (record
// name), `_rev` (change tag), `recordType`, and one member per field: strings, booleans and
// numbers as JSON values, dates as {"$date": "2024-01-31T17:05:00.123Z"}, bytes as
// {"$bytes": base64} and integers beyond 2^53 as {"$int64": "..."}, so that every value
// comes back exactly as it went in.
class CouchRecordCoder final {
public:
    static QJsonObject encode(const CloudRecord& record);
    // Fails (with a reason naming no field value) on a document that is not a record.
    static std::optional<CloudRecord> decode(const QJsonObject& document, const QString& zoneName,
                                             QString* error = nullptr);

    static QJsonValue encodeValue(const QVariant& value);
    static std::optional<QVariant> decodeValue(const QJsonValue& value);
};
