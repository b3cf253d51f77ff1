/*
 * Applies cloud outcomes to the weakly held context. Deletions search every entity that is not
 * ignored for the record's name, and links stamp the record's identity and the uploaded flag onto
 * the object. Neither operation saves.
 */
#include "sync/VLCloudKitDefaultDelegate.h"

#include "sync/VLCloudKitEntityWalk.h"

#include "store/CKRecordID.h"

void VLCloudKitDefaultDelegate::deleteWith(const CloudRecordID& recordID) {
    if (!m_moc) {
        return;
    }
    ManagedObjectContext* context = m_moc;
    // Each entity with a "recordName" attribute loses its first match, so a name found in two
    // entities removes one object from each.
    VLCloudKitEntityWalk::walk(
        *context, QStringLiteral("recordName"),
        Predicate::compare(QStringLiteral("recordName"), Predicate::Op::Equal, recordID.recordName),
        [context](const QList<ManagedObjectPtr>& objects) {
            if (!objects.isEmpty()) {
                context->deleteObject(objects.first());
            }
        });
}

ManagedObjectPtr VLCloudKitDefaultDelegate::saveWithRecord(const CloudRecord& record,
                                                           const ManagedObjectPtr& object) {
    // The stored identifier keeps only the zone and record name of the cloud record's id.
    const CKRecordID recordID{record.recordID().zoneName, record.recordID().recordName};
    object->setValue(QStringLiteral("recordID"), QVariant::fromValue(recordID));
    object->setValue(QStringLiteral("recordName"), recordID.recordName);
    // Once this is true, the default data source's upload query no longer returns the object.
    object->setValue(QStringLiteral("isUploaded"), true);
    return object;
}
