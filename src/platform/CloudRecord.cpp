/*
 * Implements the text descriptions, field-value checks and change-token archiving for the cloud
 * record types. setValue passes every value through canHold, so a record's field map only ever
 * holds values of the accepted types. The description methods build diagnostic strings and never
 * print field values. Change tokens are archived by putting a fixed marker in front of the
 * server's bytes, and unarchived by checking for that marker and removing it.
 */
#include "platform/CloudRecord.h"

#include <QDateTime>

#include <cmath>

namespace {
// The marker that archived() puts in front of a token; unarchived() rejects any data that does not
// start with it.
const QByteArray tokenMagic = QByteArrayLiteral("zeraz-change-token:1:");
} // namespace

QString CloudRecordZone::description() const {
    return QStringLiteral("<CKRecordZone: zoneName=%1>").arg(zoneID.zoneName);
}

QString CloudRecordID::description() const {
    return QStringLiteral("<CKRecordID: recordName=%1, zoneName=%2>").arg(recordName, zoneName);
}

CloudRecord::CloudRecord(QString recordType, CloudRecordID recordID)
    : m_recordType(std::move(recordType)), m_recordID(std::move(recordID)) {}

void CloudRecord::setValue(const QString& key, const QVariant& value) {
    // A value that canHold rejects removes the key instead of being stored, so setting a null or
    // unsupported QVariant clears an existing field.
    if (canHold(value)) {
        m_fields.insert(key, value);
    } else {
        m_fields.remove(key);
    }
}

// Invalid and null variants are refused first, so a null QString or a default QDateTime never
// reaches the switch below.
bool CloudRecord::canHold(const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return false;
    }
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
        return true;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // Unsigned values are accepted only if they fit in qint64: 9223372036854775807 (2^63 - 1)
        // passes, while 2^63 is refused and the field is cleared.
        return value.toULongLong() <= static_cast<qulonglong>(std::numeric_limits<qint64>::max());
    case QMetaType::Double:
    case QMetaType::Float:
        // NaN and both infinities fail this check; a float is widened to double before it is
        // tested.
        return std::isfinite(value.toDouble());
    case QMetaType::QDateTime:
        return value.toDateTime().isValid();
    // Any other type, such as lists, maps or URLs, is refused.
    default:
        return false;
    }
}

// A record without a change tag shows "(null)". Keys are listed in QMap order, which is sorted by
// key name.
QString CloudRecord::description() const {
    return QStringLiteral(
               "<CKRecord: recordType=%1, recordName=%2, zoneName=%3, recordChangeTag=%4, keys=(%5)>")
        .arg(m_recordType, m_recordID.recordName, m_recordID.zoneName,
             m_changeTag.isEmpty() ? QStringLiteral("(null)") : m_changeTag,
             m_fields.keys().join(QStringLiteral(", ")));
}

QString CloudError::description() const {
    QString name;
    // Each Code enumerator is given a name here. A value outside the enumeration leaves the name
    // empty.
    switch (code) {
    case Code::NotAuthenticated:
        name = QStringLiteral("NotAuthenticated");
        break;
    case Code::NetworkFailure:
        name = QStringLiteral("NetworkFailure");
        break;
    case Code::RequestTimedOut:
        name = QStringLiteral("RequestTimedOut");
        break;
    case Code::ServerRecordChanged:
        name = QStringLiteral("ServerRecordChanged");
        break;
    case Code::UnknownItem:
        name = QStringLiteral("UnknownItem");
        break;
    case Code::ZoneNotFound:
        name = QStringLiteral("ZoneNotFound");
        break;
    case Code::PermissionFailure:
        name = QStringLiteral("PermissionFailure");
        break;
    case Code::BadResponse:
        name = QStringLiteral("BadResponse");
        break;
    case Code::ServerRejected:
        name = QStringLiteral("ServerRejected");
        break;
    case Code::Cancelled:
        name = QStringLiteral("Cancelled");
        break;
    }
    return QStringLiteral("<CKError: %1 \"%2\">").arg(name, message);
}

QByteArray CloudServerChangeToken::archived() const {
    return tokenMagic + value;
}

std::optional<CloudServerChangeToken> CloudServerChangeToken::unarchived(const QByteArray& data) {
    // Accepts data only if it starts with the marker and has at least one byte after it. Data that
    // is exactly the marker gives none.
    if (!data.startsWith(tokenMagic) || data.size() == tokenMagic.size()) {
        return std::nullopt;
    }
    return CloudServerChangeToken{data.mid(tokenMagic.size())};
}

QString CloudServerChangeToken::description() const {
    // The token bytes are read as UTF-8; invalid sequences become replacement characters.
    return QStringLiteral("<CKServerChangeToken: %1>").arg(QString::fromUtf8(value));
}
