#pragma once

#include "platform/CloudRecord.h"
#include "store/ManagedObject.h"

class ManagedObjectContext;
class VLCloudKitDataSource;
class VLCloudKitDelegate;

// The two conversions between local objects and cloud records.
class VLCloudKitRecordMapping final {
public:
    // Fills `record` with one field per attribute of the object's entity (never "recordID");
    // an absent value, or one a record cannot hold, clears the field. Fields that are not
    // attributes stay as they were.
    static void buildRecord(const ManagedObject& object, CloudRecord& record);

    // Writes a downloaded record into its local object (found through the data source, or
    // inserted), copying only the fields the record holds, and links it through the delegate.
    // A record whose type names no entity is skipped (null); fields that name no attribute,
    // or whose value does not fit the attribute, leave the local attribute as it was.
    static ManagedObjectPtr applyRecord(const CloudRecord& record, ManagedObjectContext& context,
                                        VLCloudKitDataSource& dataSource, VLCloudKitDelegate& delegate);
};
