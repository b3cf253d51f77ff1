#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Identity of a record zone: a named, separately synchronised part of the private database.
struct CloudRecordZoneID {
    QString zoneName;

    bool operator==(const CloudRecordZoneID& other) const { return zoneName == other.zoneName; }
};

struct CloudRecordZone {
    CloudRecordZoneID zoneID;

    QString description() const;
};

// Identity of one record: its name inside a zone.
struct CloudRecordID {
    QString recordName;
    QString zoneName;

    bool operator==(const CloudRecordID& other) const {
        return recordName == other.recordName && zoneName == other.zoneName;
    }
    QString description() const;
};

// One record of the cloud database: a type, an identity, a server change tag and typed fields.
// Fields hold strings, byte arrays, dates (UTC, milliseconds), booleans, integers and doubles;
// setting any other value (or an invalid one) clears the field.
class CloudRecord final {
public:
    CloudRecord() = default;
    CloudRecord(QString recordType, CloudRecordID recordID);

    const QString& recordType() const { return m_recordType; }
    const CloudRecordID& recordID() const { return m_recordID; }

    // The server's revision of the record; empty for a record the server has not seen.
    const QString& recordChangeTag() const { return m_changeTag; }
    void setRecordChangeTag(const QString& tag) { m_changeTag = tag; }

    QStringList allKeys() const { return m_fields.keys(); }
    bool contains(const QString& key) const { return m_fields.contains(key); }
    QVariant value(const QString& key) const { return m_fields.value(key); }
    void setValue(const QString& key, const QVariant& value);
    const QMap<QString, QVariant>& fields() const { return m_fields; }

    static bool canHold(const QVariant& value);

    // Type, name, change tag and field names; never the field values (they carry clipboard text).
    QString description() const;

private:
    QString m_recordType;
    CloudRecordID m_recordID;
    QString m_changeTag;
    QMap<QString, QVariant> m_fields;
};

struct CloudError {
    enum class Code {
        NotAuthenticated,
        NetworkFailure,
        RequestTimedOut,
        ServerRecordChanged,
        UnknownItem,
        ZoneNotFound,
        PermissionFailure,
        BadResponse,
        ServerRejected,
        Cancelled,
    };

    Code code = Code::NetworkFailure;
    QString message;

    QString description() const;
};

// Where a zone-changes fetch stands: archived between runs, handed back unchanged to the server.
struct CloudServerChangeToken {
    QByteArray value;

    bool operator==(const CloudServerChangeToken& other) const { return value == other.value; }
    QByteArray archived() const;
    static std::optional<CloudServerChangeToken> unarchived(const QByteArray& data);
    QString description() const;
};
