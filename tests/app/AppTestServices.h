#pragma once

#include "app/AppServices.h"
#include "platform/inmemory/InMemoryAccessibilityTrust.h"
#include "platform/inmemory/InMemoryCloudDatabase.h"
#include "platform/inmemory/InMemoryGlobalEventMonitor.h"
#include "platform/inmemory/InMemoryHotKeyService.h"
#include "platform/inmemory/InMemoryLoginItems.h"
#include "platform/inmemory/InMemoryPasteboard.h"
#include "platform/inmemory/InMemorySecretStore.h"
#include "platform/inmemory/InMemorySessionEvents.h"
#include "platform/inmemory/InMemoryWorkspace.h"
#include "protection/KeychainWrapper.h"
#include "shortcuts/ShortcutMonitor.h"
#include "store/CoreDataRepository.h"
#include "sync/CloudConnectionTester.h"
#include "sync/VLCloudKit.h"
#include "sync/VLCloudKitSynchronizer.h"

#include <memory>

// A connection test that always works, at once.
class ImmediateConnectionTester final : public CloudConnectionTester {
public:
    void test(const QString&, const QString&, const QString&, Completion completion) override {
        completion(Result{true, QStringLiteral("connection works")});
    }
    bool isTesting() const override { return false; }
    std::optional<QString> problemWithServerUrl(const QString&) const override { return std::nullopt; }
};

// The application object's services, as main builds them but in memory: the desktop, the
// secret store, the hotkeys and the cloud are stand-ins; the history is a real store in the
// data folder of the test's environment (build this after the TestEnvironment).
struct AppTestServices {
    InMemoryPasteboard pasteboard;
    InMemoryGlobalEventMonitor eventMonitor;
    InMemoryAccessibilityTrust trust;
    InMemorySessionEvents sessionEvents;
    InMemoryWorkspace workspace;
    InMemoryLoginItems loginItems;
    InMemorySecretStore secretStore;
    KeychainWrapper keychain{KeychainWrapper::applicationServiceName(), std::nullopt, secretStore};
    InMemoryHotKeyService hotKeys;
    CoreDataRepository repository{CoreDataRepository::historyDatabaseName};
    std::shared_ptr<InMemoryCloudDatabase> cloudDatabase = std::make_shared<InMemoryCloudDatabase>();
    VLCloudKit cloud{repository.cacheContext(), VLCloudKit::applicationContainerIdentifier(),
                     VLCloudKit::applicationZoneName, cloudDatabase};
    VLCloudKitSynchronizer synchronizer{repository.cacheContext(), &cloud};
    ImmediateConnectionTester connectionTester;
    std::unique_ptr<ShortcutMonitor> shortcutMonitor = ShortcutMonitor::create(hotKeys);

    AppServices services() {
        return AppServices{pasteboard,
                           eventMonitor,
                           trust,
                           sessionEvents,
                           workspace,
                           loginItems,
                           keychain,
                           nullptr,
                           repository,
                           cloud,
                           synchronizer,
                           [this] { return std::static_pointer_cast<CloudDatabase>(cloudDatabase); },
                           connectionTester,
                           shortcutMonitor.get()};
    }
};
