#pragma once

#include "presentation/logic/ClipboardCloud.h"

class VLCloudKit;

// The history list's cloud calls, made through the application's cloud client.
class VLCloudKitClipboardCloud final : public ClipboardCloud {
public:
    explicit VLCloudKitClipboardCloud(VLCloudKit& client) : m_client(client) {}

    void save(const CClipboardItemPtr& item, std::function<void()> completion) override;
    void remove(const CClipboardItemPtr& item, std::function<void(bool)> completion) override;

private:
    VLCloudKit& m_client;
};
