#include "sync/couch/CouchRecordCoder.h"

#include <QDateTime>

#include <cmath>

namespace {
constexpr qint64 maxExactInteger = qint64(1) << 53;
const QString dateKey = QStringLiteral("$date");
const QString bytesKey = QStringLiteral("$bytes");
const QString int64Key = QStringLiteral("$int64");
const QString recordTypeKey = QStringLiteral("recordType");

bool isReservedMember(const QString& key) {
    return key.startsWith(QLatin1Char('_')) || key == recordTypeKey;
}
} // namespace

QJsonValue CouchRecordCoder::encodeValue(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QByteArray:
        return QJsonObject{{bytesKey, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QDateTime:
        return QJsonObject{{dateKey, value.toDateTime().toUTC().toString(Qt::ISODateWithMs)}};
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default: {
        const qint64 number = value.toLongLong();
        if (number > maxExactInteger || number < -maxExactInteger) {
            return QJsonObject{{int64Key, QString::number(number)}};
        }
        return QJsonValue(number);
    }
    }
}

std::optional<QVariant> CouchRecordCoder::decodeValue(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return QVariant(value.toString());
    case QJsonValue::Bool:
        return QVariant(value.toBool());
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (std::isfinite(number) && std::trunc(number) == number &&
            std::fabs(number) <= double(maxExactInteger)) {
            return QVariant(static_cast<qint64>(number));
        }
        return QVariant(number);
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.size() != 1) {
            return std::nullopt;
        }
        if (object.contains(dateKey) && object.value(dateKey).isString()) {
            QDateTime date = QDateTime::fromString(object.value(dateKey).toString(), Qt::ISODateWithMs);
            if (!date.isValid()) {
                return std::nullopt;
            }
            return QVariant(date.toUTC());
        }
        if (object.contains(bytesKey) && object.value(bytesKey).isString()) {
            auto decoded = QByteArray::fromBase64Encoding(object.value(bytesKey).toString().toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) {
                return std::nullopt;
            }
            return QVariant(*decoded);
        }
        if (object.contains(int64Key) && object.value(int64Key).isString()) {
            bool ok = false;
            const qint64 number = object.value(int64Key).toString().toLongLong(&ok);
            if (!ok) {
                return std::nullopt;
            }
            return QVariant(number);
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

QJsonObject CouchRecordCoder::encode(const CloudRecord& record) {
    QJsonObject document;
    for (auto it = record.fields().cbegin(); it != record.fields().cend(); ++it) {
        if (!isReservedMember(it.key())) {
            document.insert(it.key(), encodeValue(it.value()));
        }
    }
    document.insert(QStringLiteral("_id"), record.recordID().recordName);
    document.insert(recordTypeKey, record.recordType());
    if (!record.recordChangeTag().isEmpty()) {
        document.insert(QStringLiteral("_rev"), record.recordChangeTag());
    }
    return document;
}

std::optional<CloudRecord> CouchRecordCoder::decode(const QJsonObject& document, const QString& zoneName,
                                                    QString* error) {
    auto fail = [error](const QString& reason) -> std::optional<CloudRecord> {
        if (error) {
            *error = reason;
        }
        return std::nullopt;
    };
    const QJsonValue id = document.value(QStringLiteral("_id"));
    const QJsonValue rev = document.value(QStringLiteral("_rev"));
    const QJsonValue type = document.value(recordTypeKey);
    if (!id.isString() || id.toString().isEmpty()) {
        return fail(QStringLiteral("document without _id"));
    }
    if (!rev.isString() || rev.toString().isEmpty()) {
        return fail(QStringLiteral("document %1 without _rev").arg(id.toString()));
    }
    if (!type.isString() || type.toString().isEmpty()) {
        return fail(QStringLiteral("document %1 without recordType").arg(id.toString()));
    }
    CloudRecord record(type.toString(), CloudRecordID{id.toString(), zoneName});
    record.setRecordChangeTag(rev.toString());
    for (auto it = document.constBegin(); it != document.constEnd(); ++it) {
        if (isReservedMember(it.key()) || it.value().isNull()) {
            continue;
        }
        std::optional<QVariant> value = decodeValue(it.value());
        if (!value) {
            return fail(
                QStringLiteral("document %1 has an unreadable field %2").arg(id.toString(), it.key()));
        }
        record.setValue(it.key(), *value);
    }
    return record;
}
