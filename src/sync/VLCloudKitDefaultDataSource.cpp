/*
 * Answers the cloud client's questions from the context given at construction, which is held
 * weakly, so every query gives null, none or an empty list once that context is gone. A record
 * maps to the first object of the entity named by its type whose "recordName" equals the record's
 * name. The two pending lists come from a walk over every entity that is not ignored, filtered on
 * one boolean attribute.
 */
#include "sync/VLCloudKitDefaultDataSource.h"

#include "sync/VLCloudKitEntityWalk.h"

ManagedObjectPtr VLCloudKitDefaultDataSource::managedObjectFrom(const CloudRecord& record) {
    // The entity check comes first, so a record whose type the model lacks never reaches a fetch.
    if (!m_moc || m_moc->model().entity(record.recordType()) == nullptr) {
        return nullptr;
    }
    FetchRequest request{
        record.recordType(),
        Predicate::compare(QStringLiteral("recordName"), Predicate::Op::Equal, record.recordID().recordName),
        {},
        {}};
    QString error;
    const QList<ManagedObjectPtr> objects = m_moc->executeFetchRequest(request, &error);
    // A failed fetch and a fetch with no match both give null; when several objects share the
    // name, the first one fetched wins.
    if (!error.isEmpty() || objects.isEmpty()) {
        return nullptr;
    }
    return objects.first();
}

std::optional<CKRecordID> VLCloudKitDefaultDataSource::recordIDFrom(const ManagedObjectPtr& object) {
    if (!object) {
        return std::nullopt;
    }
    const QVariant value = object->value(QStringLiteral("recordID"));
    // Only a value stored as a CKRecordID counts: an empty value, or one that could merely be
    // converted to it, gives none.
    if (!value.canConvert<CKRecordID>() || value.typeId() != qMetaTypeId<CKRecordID>()) {
        return std::nullopt;
    }
    return value.value<CKRecordID>();
}

QList<ManagedObjectPtr> VLCloudKitDefaultDataSource::walk(const QString& key, bool value) const {
    QList<ManagedObjectPtr> result;
    if (!m_moc) {
        return result;
    }
    // The key is both the attribute an entity must have to be fetched and the field compared, and
    // the matches of all entities are concatenated in model order.
    VLCloudKitEntityWalk::walk(*m_moc, key, Predicate::compare(key, Predicate::Op::Equal, value),
                               [&result](const QList<ManagedObjectPtr>& objects) { result.append(objects); });
    return result;
}

QList<ManagedObjectPtr> VLCloudKitDefaultDataSource::managedObjectsToUpload() {
    return walk(QStringLiteral("isUploaded"), false);
}

QList<ManagedObjectPtr> VLCloudKitDefaultDataSource::managedObjectsToDelete() {
    return walk(QStringLiteral("markedForDeletion"), true);
}
