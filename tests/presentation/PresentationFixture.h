#pragma once

#include "TestSupport.h"
#include "capture/LastClipboardText.h"
#include "platform/Clock.h"
#include "platform/inmemory/InMemoryAccessibilityTrust.h"
#include "platform/inmemory/InMemoryPasteboard.h"
#include "platform/inmemory/InMemorySecretStore.h"
#include "preferences/VLPreferences.h"
#include "presentation/logic/ClipboardCloud.h"
#include "presentation/logic/PasteScriptRunner.h"
#include "presentation/logic/PopupServices.h"
#include "protection/KeychainWrapper.h"
#include "protection/ProtectionLock.h"
#include "store/CoreDataRepository.h"
#include "store/ManagedObjectContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// What the application gives the history list (the last clipboard text, the lock) and what
// it hears from it, counted.
class FakeShell final {
public:
    const std::optional<QString>& lastString() const { return lastText.value(); }
    void setIsProtected(bool locked) { lock.setLocked(locked); }

    LastClipboardText lastText;
    ProtectionLock lock;
    int hideCount = 0;
    int settingsCount = 0;
    int syncCount = 0;
    int syncIfNeededCount = 0;
};

// Cloud calls wait until the test answers them.
class FakeCloud final : public ClipboardCloud {
public:
    void save(const CClipboardItemPtr& item, std::function<void()> completion) override {
        saved.append(item);
        pendingSaves.append(std::move(completion));
    }
    void remove(const CClipboardItemPtr& item, std::function<void(bool)> completion) override {
        removed.append(item);
        pendingRemoves.append(std::move(completion));
    }
    QList<CClipboardItemPtr> saved;
    QList<CClipboardItemPtr> removed;
    QList<std::function<void()>> pendingSaves;
    QList<std::function<void(bool)>> pendingRemoves;
};

class FakePasteScript final : public PasteScriptRunner {
public:
    bool isPasteScriptInstalled() override { return installed; }
    void runPasteScript() override { ++runs; }
    bool installed = false;
    int runs = 0;
};

// A repository over a real SQLite file in a temporary data folder, a clipboard and a secret
// store in memory, a clock that moves one second per entry, and fakes for the application,
// the cloud and the script.
class PresentationFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setNowForTesting([this] { return m_now; });
        m_repository = std::make_unique<CoreDataRepository>(QStringLiteral("Clipboards"));
        // Cloud sync is on by default; the tests that want it switch it on.
        setSetting(UserPreferences::icloud, false);
    }

    void TearDown() override {
        m_repository.reset();
        Clock::setNowForTesting({});
    }

    CoreDataRepository& repo() { return *m_repository; }

    // What the application hands the popup.
    PopupServices services() {
        return PopupServices{repo(),     m_pasteboard, m_trust, m_shell.lastText, m_shell.lock,
                             m_keychain, nullptr,      m_cloud, m_script};
    }

    // An entry written the way the intake writes one, one second newer than the previous.
    CClipboardItemPtr add(const QString& text, CClipboardItemKind kind = CClipboardItemKind::recent,
                          std::optional<QString> rtf = std::nullopt) {
        m_now = m_now.addSecs(1);
        auto item = std::dynamic_pointer_cast<CClipboardItem>(
            repo().cacheContext()->insertNewObject(CClipboardItem::entityName()));
        item->setStringValue(text);
        item->setRtfValue(rtf);
        item->setKind(static_cast<int>(kind));
        item->setDate(m_now);
        item->setHasLargeData(false);
        repo().saveContext();
        return item;
    }

    // A copy through the repository, as the intake makes it.
    CClipboardItemPtr copy(const QString& text) {
        m_now = m_now.addSecs(1);
        InMemoryPasteboard pasteboard;
        pasteboard.setPlainText(text);
        return repo().saveClipboard(pasteboard, CClipboardItemKind::recent);
    }

    void setSetting(UserPreferences key, const QVariant& value) { UserSettings().setValue(value, key); }

    TestEnvironment m_env;
    QDateTime m_now = QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC);
    InMemoryPasteboard m_pasteboard;
    FakeShell m_shell;
    FakeCloud m_cloud;
    FakePasteScript m_script;
    InMemoryAccessibilityTrust m_trust{true};
    InMemorySecretStore m_secrets;
    KeychainWrapper m_keychain{KeychainWrapper::applicationServiceName(), std::nullopt, m_secrets};
    std::unique_ptr<CoreDataRepository> m_repository;
};
