#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

// Conversions between stored attribute values (an invalid QVariant is an absent value) and
// the optional types of the entity accessors.
namespace OptionalValue {
inline std::optional<QString> toString(const QVariant& value) {
    return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
}
inline std::optional<QByteArray> toBytes(const QVariant& value) {
    return value.isValid() ? std::optional<QByteArray>(value.toByteArray()) : std::nullopt;
}
inline QVariant fromOptional(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}
inline QVariant fromOptional(const std::optional<QByteArray>& value) {
    return value ? QVariant(*value) : QVariant();
}
} // namespace OptionalValue
