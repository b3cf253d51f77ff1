#pragma once

#include "platform/CloudRecord.h"
#include "store/CKRecordID.h"
#include "store/ManagedObject.h"

#include <QList>

#include <optional>

// What the cloud client asks of the local store: which objects are pending, and which local
// object stands for a record. None of the operations saves the context.
class VLCloudKitDataSource {
public:
    virtual ~VLCloudKitDataSource() = default;

    // The local object that stands for `record`, or null.
    virtual ManagedObjectPtr managedObjectFrom(const CloudRecord& record) = 0;
    // The object's record identifier, or none when it was never linked to a record.
    virtual std::optional<CKRecordID> recordIDFrom(const ManagedObjectPtr& object) = 0;
    // Objects whose state still has to reach the cloud.
    virtual QList<ManagedObjectPtr> managedObjectsToUpload() = 0;
    // Objects whose cloud records still have to be deleted.
    virtual QList<ManagedObjectPtr> managedObjectsToDelete() = 0;
};
