#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <optional>

// Identity of a cloud record: the zone it lives in and its record name.
struct CKRecordID {
    QString zoneName;
    QString recordName;

    bool operator==(const CKRecordID& other) const {
        return zoneName == other.zoneName && recordName == other.recordName;
    }
    bool operator!=(const CKRecordID& other) const { return !(*this == other); }
};
Q_DECLARE_METATYPE(CKRecordID)

// Turns a record identifier into the bytes the store keeps in `recordID`, and back.
// The bytes carry a magic and a version; anything else decodes to no value.
class CKRecordIDTransformer final {
public:
    static QByteArray transformedValue(const CKRecordID& recordID);
    static std::optional<CKRecordID> reverseTransformedValue(const QByteArray& bytes);
};
