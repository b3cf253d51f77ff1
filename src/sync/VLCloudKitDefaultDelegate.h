#pragma once

#include "sync/VLCloudKitDelegate.h"

#include "store/ManagedObjectContext.h"

#include <QPointer>

// Links objects to their records through "recordID", "recordName" and "isUploaded", and
// deletes, in every entity that is not ignored, the first object named by a deleted record.
class VLCloudKitDefaultDelegate : public VLCloudKitDelegate {
public:
    explicit VLCloudKitDefaultDelegate(ManagedObjectContext* moc) : m_moc(moc) {}

    void deleteWith(const CloudRecordID& recordID) override;
    ManagedObjectPtr saveWithRecord(const CloudRecord& record, const ManagedObjectPtr& object) override;

    ManagedObjectContext* moc() const { return m_moc; }

private:
    QPointer<ManagedObjectContext> m_moc;
};
