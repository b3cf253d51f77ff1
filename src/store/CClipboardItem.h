/*
 * Declares the CClipboardItem entity: its entity name, the positions of its twelve attributes, and
 * typed accessors that read and write those positions on the inherited ManagedObject.
 */
#pragma once

#include "store/CKRecordID.h"
#include "store/ManagedObject.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// One history entry. Plain typed accessors over the attributes of the entity.
class CClipboardItem final : public ManagedObject {
public:
    // This is the name passed as the entity of fetch requests and of deletions by row ID.
    static QString entityName() { return QStringLiteral("CClipboardItem"); }

    // Attribute positions in declaration order.
    enum Attribute {
        // The accessors use these enumerators as slot indexes. Inserting one in the middle shifts
        // every later position.
        Id,
        Data,
        Date,
        Notes,
        RtfValue,
        StringValue,
        // Holds the raw CClipboardItemKind value, 0 to 4, as a 64-bit integer.
        Kind,
        // When this is set, the entry's full text is kept in a CClipboardLargeData row with the
        // same id.
        HasLargeData,
        MarkedForDeletion,
        IsUploaded,
        RecordID,
        RecordName
    };

    using ManagedObject::ManagedObject;

    std::optional<QString> id() const;
    void setId(const std::optional<QString>& value);
    std::optional<QByteArray> data() const;
    void setData(const std::optional<QByteArray>& value);
    QDateTime date() const;
    void setDate(const QDateTime& value);
    std::optional<QString> notes() const;
    void setNotes(const std::optional<QString>& value);
    std::optional<QString> rtfValue() const;
    void setRtfValue(const std::optional<QString>& value);
    std::optional<QString> stringValue() const;
    void setStringValue(const std::optional<QString>& value);
    // This is the raw value. clipboardItemKindFromRaw rejects anything outside 0 to 4.
    int kind() const;
    void setKind(int value);
    bool hasLargeData() const;
    void setHasLargeData(bool value);
    bool markedForDeletion() const;
    void setMarkedForDeletion(bool value);
    bool isUploaded() const;
    void setIsUploaded(bool value);
    std::optional<CKRecordID> recordID() const;
    void setRecordID(const std::optional<CKRecordID>& value);
    std::optional<QString> recordName() const;
    void setRecordName(const std::optional<QString>& value);
};

using CClipboardItemPtr = std::shared_ptr<CClipboardItem>;
