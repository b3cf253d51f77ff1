#pragma once

#include "sync/VLCloudKitDataSource.h"

#include "store/ManagedObjectContext.h"

#include <QPointer>

// Works over every entity of the store's model (less the ignored ones): an object is pending
// upload while `isUploaded` is false and pending deletion while `markedForDeletion` is true.
class VLCloudKitDefaultDataSource : public VLCloudKitDataSource {
public:
    explicit VLCloudKitDefaultDataSource(ManagedObjectContext* moc) : m_moc(moc) {}

    ManagedObjectPtr managedObjectFrom(const CloudRecord& record) override;
    std::optional<CKRecordID> recordIDFrom(const ManagedObjectPtr& object) override;
    QList<ManagedObjectPtr> managedObjectsToUpload() override;
    QList<ManagedObjectPtr> managedObjectsToDelete() override;

    ManagedObjectContext* moc() const { return m_moc; }

private:
    QList<ManagedObjectPtr> walk(const QString& key, bool value) const;

    QPointer<ManagedObjectContext> m_moc;
};
