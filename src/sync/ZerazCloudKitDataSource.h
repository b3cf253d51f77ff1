#pragma once

#include "sync/VLCloudKitDefaultDataSource.h"

// zeraz uploads only history entries of the kinds that follow the user: links, snippets,
// mobile and protected entries. Recent entries never leave the machine.
class ZerazCloudKitDataSource final : public VLCloudKitDefaultDataSource {
public:
    using VLCloudKitDefaultDataSource::VLCloudKitDefaultDataSource;

    QList<ManagedObjectPtr> managedObjectsToUpload() override;
};
