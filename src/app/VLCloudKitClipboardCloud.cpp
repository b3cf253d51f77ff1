/*
 * Adapts the history list's save and delete calls to the cloud client.
 */
#include "app/VLCloudKitClipboardCloud.h"

#include "sync/VLCloudKit.h"

void VLCloudKitClipboardCloud::save(const CClipboardItemPtr& item, std::function<void()> completion) {
    // The object the client hands back is dropped: the caller only learns that saving ended.
    m_client.save(item, [completion = std::move(completion)](const ManagedObjectPtr&) { completion(); });
}

void VLCloudKitClipboardCloud::remove(const CClipboardItemPtr& item, std::function<void(bool)> completion) {
    m_client.deleteObject(item, std::move(completion));
}
