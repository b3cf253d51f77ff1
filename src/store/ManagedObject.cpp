/*
 * Holds the values of one stored object, in the order of its entity's attributes, starting from
 * their default values. setValueAt converts each incoming value through coerce to the attribute's
 * stored form. Only a real change is recorded, as a bit in a 64-bit mask, and it notifies the
 * owning context, if any. description gives a log line that shows content attributes only by their
 * length.
 */
#include "store/ManagedObject.h"

#include "platform/Log.h"
#include "store/CKRecordID.h"
#include "store/ManagedObjectContext.h"

#include <QDateTime>

namespace {
// The attribute that coerce decodes as a CKRecordID and that description leaves out.
const QString recordIDKey = QStringLiteral("recordID");

bool isNumeric(const QVariant& value) {
    // Bool counts as numeric, so a bool stored into an Integer attribute becomes 0 or 1.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Attributes whose values are user contents: described by their length only.
bool isContent(const QString& name) {
    // description prints the values of these attributes as a length only.
    return name == QLatin1String("stringValue") || name == QLatin1String("rtfValue") ||
           name == QLatin1String("notes") || name == QLatin1String("data");
}
} // namespace

ManagedObject::ManagedObject(const EntityDescription& entity, ManagedObjectContext* context, qint64 objectID)
    : m_entity(&entity), m_context(context), m_objectID(objectID) {
    m_values.reserve(entity.attributes.size());
    for (const AttributeDescription& attribute : entity.attributes) {
        m_values.append(attribute.defaultValue);
    }
}

QVariant ManagedObject::value(const QString& key) const {
    const int index = m_entity->indexOf(key);
    // An unknown key reads as an invalid QVariant, the same as an absent value.
    return index < 0 ? QVariant() : m_values.at(index);
}

void ManagedObject::setValue(const QString& key, const QVariant& value) {
    const int index = m_entity->indexOf(key);
    if (index >= 0) {
        setValueAt(index, value);
    }
}

void ManagedObject::setValueAt(int attributeIndex, const QVariant& value) {
    // The value is converted first, then compared. Two invalid values count as equal, as do two
    // valid equal ones. Setting "5" on an Integer attribute that holds 5 converts to qint64 5,
    // matches, and records no change.
    const QVariant converted = coerce(m_entity->attributes.at(attributeIndex), value);
    QVariant& current = m_values[attributeIndex];
    if (current.isValid() == converted.isValid() && (!converted.isValid() || current == converted)) {
        return;
    }
    current = converted;
    // One bit per attribute index, so only indexes 0 to 63 fit in the mask.
    m_changedMask |= quint64(1) << attributeIndex;
    // After detach the context is null. Then only the mask records the change.
    if (m_context) {
        m_context->objectDidChange(this);
    }
}

QVariant ManagedObject::coerce(const AttributeDescription& attribute, const QVariant& value) {
    // Both invalid and null QVariants clear the attribute.
    if (!value.isValid() || value.isNull()) {
        return QVariant();
    }
    const int type = value.metaType().id();
    switch (attribute.type) {
    case AttributeType::String:
        // Texts pass unchanged; byte arrays and numbers go through toString; anything else becomes
        // absent.
        if (type == QMetaType::QString) {
            return value;
        }
        if (type == QMetaType::QByteArray || isNumeric(value)) {
            return value.toString();
        }
        return QVariant();
    case AttributeType::Binary:
        if (attribute.name == recordIDKey) {
            // A value that is already a CKRecordID is kept. Bytes are decoded through the
            // transformer; a failed decode, or any other type, gives an absent value.
            if (value.canConvert<CKRecordID>() && value.metaType() == QMetaType::fromType<CKRecordID>()) {
                return value;
            }
            if (type == QMetaType::QByteArray) {
                const std::optional<CKRecordID> decoded =
                    CKRecordIDTransformer::reverseTransformedValue(value.toByteArray());
                return decoded ? QVariant::fromValue(*decoded) : QVariant();
            }
            return QVariant();
        }
        return type == QMetaType::QByteArray ? value : QVariant();
    case AttributeType::Date: {
        // Accepts a QDateTime or an ISO 8601 string with optional milliseconds, always stored in
        // UTC. An unparsable string becomes absent.
        QDateTime date;
        if (type == QMetaType::QDateTime) {
            date = value.toDateTime();
        } else if (type == QMetaType::QString) {
            date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        }
        return date.isValid() ? QVariant(date.toUTC()) : QVariant();
    }
    case AttributeType::Integer: {
        // Numeric types go through toLongLong, so a double loses its fraction. Other values are
        // parsed as text: "42" gives 42, while "4.2" gives an absent value.
        if (isNumeric(value)) {
            return QVariant(value.toLongLong());
        }
        bool ok = false;
        const qint64 number = value.toString().toLongLong(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    case AttributeType::Boolean: {
        if (type == QMetaType::Bool) {
            return value;
        }
        // A number is true when nonzero. Text is trimmed and lowercased first, so " TRUE " gives
        // true and "yes" gives an absent value.
        if (isNumeric(value)) {
            return QVariant(value.toDouble() != 0.0);
        }
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("1")) {
            return QVariant(true);
        }
        if (text == QLatin1String("false") || text == QLatin1String("0")) {
            return QVariant(false);
        }
        return QVariant();
    }
    }
    // Reached only for an attribute type that the switch does not list.
    return QVariant();
}

QString ManagedObject::description() const {
    // The result has the form "<Entity id name=value ... deleted>". Absent values and the record
    // ID are left out.
    QString text = QLatin1Char('<') + m_entity->name + QLatin1Char(' ') + QString::number(m_objectID);
    for (int i = 0; i < m_entity->attributes.size(); ++i) {
        const AttributeDescription& attribute = m_entity->attributes.at(i);
        const QVariant& value = m_values.at(i);
        if (attribute.name == recordIDKey || !value.isValid()) {
            continue;
        }
        text += QLatin1Char(' ');
        if (isContent(attribute.name)) {
            // For Binary the length is in bytes; for other types it is in UTF-16 code units of the
            // text.
            const qsizetype length = attribute.type == AttributeType::Binary ? value.toByteArray().size()
                                                                             : value.toString().size();
            text += attribute.name + QStringLiteral(".length=") + QString::number(length);
            continue;
        }
        text += attribute.name + QLatin1Char('=');
        switch (attribute.type) {
        case AttributeType::Date:
            text += Log::date(value.toDateTime());
            break;
        case AttributeType::Boolean:
            text += value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            break;
        case AttributeType::Binary:
            text += QString::number(value.toByteArray().size()) + QStringLiteral(" bytes");
            break;
        default:
            text += value.toString();
            break;
        }
    }
    if (m_deleted) {
        text += QStringLiteral(" deleted");
    }
    return text + QLatin1Char('>');
}
