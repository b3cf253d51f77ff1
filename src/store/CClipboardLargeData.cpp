/*
 * Typed accessors for the four attributes of CClipboardLargeData. Each one maps an optional text
 * or byte array to its Attribute slot through the OptionalValue helpers, the same way
 * CClipboardItem handles its matching fields.
 */
#include "store/CClipboardLargeData.h"
#include "store/OptionalValue.h"

using OptionalValue::fromOptional;

std::optional<QString> CClipboardLargeData::id() const {
    return OptionalValue::toString(valueAt(Id));
}
void CClipboardLargeData::setId(const std::optional<QString>& value) {
    // The id is the text that joins this row to its entry, so a changed id no longer matches that
    // entry.
    setValueAt(Id, fromOptional(value));
}

std::optional<QByteArray> CClipboardLargeData::data() const {
    return OptionalValue::toBytes(valueAt(Data));
}
void CClipboardLargeData::setData(const std::optional<QByteArray>& value) {
    setValueAt(Data, fromOptional(value));
}

std::optional<QString> CClipboardLargeData::rtfValue() const {
    return OptionalValue::toString(valueAt(RtfValue));
}
void CClipboardLargeData::setRtfValue(const std::optional<QString>& value) {
    setValueAt(RtfValue, fromOptional(value));
}

std::optional<QString> CClipboardLargeData::stringValue() const {
    return OptionalValue::toString(valueAt(StringValue));
}
void CClipboardLargeData::setStringValue(const std::optional<QString>& value) {
    setValueAt(StringValue, fromOptional(value));
}
