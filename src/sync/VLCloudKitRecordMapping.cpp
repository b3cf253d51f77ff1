/*
 * Moves attribute values between a local object and a cloud record in both directions, and
 * "recordID" is never exchanged in either direction. That attribute is the local link, and only
 * the delegate writes it. applyRecord resolves the object through the data source, inserts one
 * when none is found, copies the coerced fields and then lets the delegate link the object; the
 * delegate's return value is the result.
 */
#include "sync/VLCloudKitRecordMapping.h"

#include "store/ManagedObjectContext.h"
#include "sync/VLCloudKit.h"
#include "sync/VLCloudKitDataSource.h"
#include "sync/VLCloudKitDelegate.h"

namespace {
const QString recordIDKey = QStringLiteral("recordID");
} // namespace

void VLCloudKitRecordMapping::buildRecord(const ManagedObject& object, CloudRecord& record) {
    for (const AttributeDescription& attribute : object.entity().attributes) {
        // The local link to the record is never sent as a field of the record itself.
        if (attribute.name == recordIDKey) {
            continue;
        }
        // Every other attribute is written, including absent values, which clear the field.
        record.setValue(attribute.name, object.value(attribute.name));
    }
}

ManagedObjectPtr VLCloudKitRecordMapping::applyRecord(const CloudRecord& record,
                                                      ManagedObjectContext& context,
                                                      VLCloudKitDataSource& dataSource,
                                                      VLCloudKitDelegate& delegate) {
    const EntityDescription* entity = context.model().entity(record.recordType());
    if (entity == nullptr) {
        VLCloudKit::log(QStringLiteral("Skipping record ") + record.recordID().recordName +
                        QStringLiteral(" of unknown type ") + record.recordType());
        return nullptr;
    }
    ManagedObjectPtr object = dataSource.managedObjectFrom(record);
    if (!object) {
        VLCloudKit::log(QStringLiteral("NSManagedObject for recordName ") + record.recordID().recordName +
                        QStringLiteral(" not found, creating one now"));
        // The inserted object is new to the context and stays unsaved until the caller saves.
        object = context.insertNewObject(record.recordType());
        if (!object) {
            return nullptr;
        }
    }
    // Only the keys the record carries are visited, so attributes missing from the record keep
    // their local values.
    for (const QString& key : record.allKeys()) {
        const AttributeDescription* attribute = entity->attribute(key);
        if (attribute == nullptr || key == recordIDKey) {
            continue;
        }
        const QVariant value = ManagedObject::coerce(*attribute, record.value(key));
        // An invalid result from coerce means the value does not fit the attribute, so the local
        // value stays.
        if (!value.isValid()) {
            continue;
        }
        object->setValue(key, value);
    }
    // The delegate may return a different object from the one passed in; callers must use the
    // returned one.
    return delegate.saveWithRecord(record, object);
}
