#pragma once

#include "platform/CloudRecord.h"
#include "store/ManagedObject.h"

// How cloud saves and deletions are applied to the local store. None of the operations
// saves the context.
class VLCloudKitDelegate {
public:
    virtual ~VLCloudKitDelegate() = default;

    // A record was deleted in the cloud: remove its local object.
    virtual void deleteWith(const CloudRecordID& recordID) = 0;
    // A record was saved to or read from the cloud and `object` now stands for it: record the
    // link and return the object to use from now on.
    virtual ManagedObjectPtr saveWithRecord(const CloudRecord& record, const ManagedObjectPtr& object) = 0;
};
