/*
 * Typed getters and setters for CClipboardItem. Each one reads or writes one QVariant slot, chosen
 * by its Attribute position, through ManagedObject's valueAt and setValueAt. Optional texts and
 * bytes go through the OptionalValue helpers. An invalid date and an absent record ID are stored
 * as an empty QVariant.
 */
#include "store/CClipboardItem.h"
#include "store/OptionalValue.h"
#include <QVariant>

using OptionalValue::fromOptional;

std::optional<QString> CClipboardItem::id() const {
    return OptionalValue::toString(valueAt(Id));
}
void CClipboardItem::setId(const std::optional<QString>& value) {
    setValueAt(Id, fromOptional(value));
}

std::optional<QByteArray> CClipboardItem::data() const {
    return OptionalValue::toBytes(valueAt(Data));
}
void CClipboardItem::setData(const std::optional<QByteArray>& value) {
    setValueAt(Data, fromOptional(value));
}

QDateTime CClipboardItem::date() const {
    return valueAt(Date).toDateTime();
}
void CClipboardItem::setDate(const QDateTime& value) {
    // An invalid date is stored as a null QVariant, so date() reads it back as an invalid
    // QDateTime.
    setValueAt(Date, value.isValid() ? QVariant(value) : QVariant());
}

std::optional<QString> CClipboardItem::notes() const {
    return OptionalValue::toString(valueAt(Notes));
}
void CClipboardItem::setNotes(const std::optional<QString>& value) {
    setValueAt(Notes, fromOptional(value));
}

std::optional<QString> CClipboardItem::rtfValue() const {
    return OptionalValue::toString(valueAt(RtfValue));
}
void CClipboardItem::setRtfValue(const std::optional<QString>& value) {
    setValueAt(RtfValue, fromOptional(value));
}

std::optional<QString> CClipboardItem::stringValue() const {
    return OptionalValue::toString(valueAt(StringValue));
}
void CClipboardItem::setStringValue(const std::optional<QString>& value) {
    setValueAt(StringValue, fromOptional(value));
}

int CClipboardItem::kind() const {
    // The value is kept as a 64-bit integer and narrowed here. An empty slot reads as 0, which is
    // the raw value of CClipboardItemKind::recent.
    return static_cast<int>(valueAt(Kind).toLongLong());
}
void CClipboardItem::setKind(int value) {
    // The value is widened to qint64, so the slot holds the same type that kind() reads back.
    setValueAt(Kind, QVariant(static_cast<qint64>(value)));
}

bool CClipboardItem::hasLargeData() const {
    // An empty slot reads as false. The same holds for markedForDeletion and isUploaded.
    return valueAt(HasLargeData).toBool();
}
void CClipboardItem::setHasLargeData(bool value) {
    setValueAt(HasLargeData, QVariant(value));
}

bool CClipboardItem::markedForDeletion() const {
    return valueAt(MarkedForDeletion).toBool();
}
void CClipboardItem::setMarkedForDeletion(bool value) {
    setValueAt(MarkedForDeletion, QVariant(value));
}

bool CClipboardItem::isUploaded() const {
    return valueAt(IsUploaded).toBool();
}
void CClipboardItem::setIsUploaded(bool value) {
    setValueAt(IsUploaded, QVariant(value));
}

std::optional<CKRecordID> CClipboardItem::recordID() const {
    const QVariant value = valueAt(RecordID);
    // Only a slot that holds a CKRecordID counts. An empty slot or a value of any other type gives
    // no value, not a default-constructed ID.
    if (value.metaType() != QMetaType::fromType<CKRecordID>()) {
        return std::nullopt;
    }
    return value.value<CKRecordID>();
}
void CClipboardItem::setRecordID(const std::optional<CKRecordID>& value) {
    // An empty optional clears the slot, and recordID() then reports no value.
    setValueAt(RecordID, value ? QVariant::fromValue(*value) : QVariant());
}

std::optional<QString> CClipboardItem::recordName() const {
    return OptionalValue::toString(valueAt(RecordName));
}
void CClipboardItem::setRecordName(const std::optional<QString>& value) {
    setValueAt(RecordName, fromOptional(value));
}
