#include "store/CClipboardLargeData.h"

namespace {
std::optional<QString> optionalString(const QVariant& value) {
    return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
}
QVariant fromOptional(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}
std::optional<QByteArray> optionalBytes(const QVariant& value) {
    return value.isValid() ? std::optional<QByteArray>(value.toByteArray()) : std::nullopt;
}
QVariant fromOptional(const std::optional<QByteArray>& value) {
    return value ? QVariant(*value) : QVariant();
}
} // namespace

std::optional<QString> CClipboardLargeData::id() const {
    return optionalString(valueAt(Id));
}
void CClipboardLargeData::setId(const std::optional<QString>& value) {
    setValueAt(Id, fromOptional(value));
}

std::optional<QByteArray> CClipboardLargeData::data() const {
    return optionalBytes(valueAt(Data));
}
void CClipboardLargeData::setData(const std::optional<QByteArray>& value) {
    setValueAt(Data, fromOptional(value));
}

std::optional<QString> CClipboardLargeData::rtfValue() const {
    return optionalString(valueAt(RtfValue));
}
void CClipboardLargeData::setRtfValue(const std::optional<QString>& value) {
    setValueAt(RtfValue, fromOptional(value));
}

std::optional<QString> CClipboardLargeData::stringValue() const {
    return optionalString(valueAt(StringValue));
}
void CClipboardLargeData::setStringValue(const std::optional<QString>& value) {
    setValueAt(StringValue, fromOptional(value));
}
