#pragma once

#include "TestSupport.h"
#include "app/AppShell.h"
#include "platform/AccessibilityTrust.h"
#include "platform/Clock.h"
#include "platform/Pasteboard.h"
#include "platform/inmemory/InMemoryAccessibilityTrust.h"
#include "platform/inmemory/InMemoryPasteboard.h"
#include "preferences/VLPreferences.h"
#include "presentation/logic/ClipboardCloud.h"
#include "presentation/logic/PasteScriptRunner.h"
#include "store/CoreDataRepository.h"
#include "store/ManagedObjectContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The application object as the history list sees it.
class FakeShell final : public AppShell {
public:
    std::optional<QString> lastString() const override { return m_lastString; }
    void setLastString(const std::optional<QString>& text) override { m_lastString = text; }
    bool isProtected() const override { return m_isProtected; }
    void setIsProtected(bool value) override { m_isProtected = value; }
    bool canCloseSettings() const override { return true; }
    void setCanCloseSettings(bool) override {}
    void showClipboards() override {}
    void hideClipboards() override { ++hideCount; }
    void showSettings() override { ++settingsCount; }
    void dismissWindows() override {}
    void setupCopy() override {}
    void setupPaste() override {}
    void syncWithCloud() override { ++syncCount; }
    void syncSnippetsIfNeeded() override { ++syncIfNeededCount; }
    void reconfigureCloud() override {}

    std::optional<QString> m_lastString;
    bool m_isProtected = true;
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

// A repository over a real SQLite file in a temporary data folder, a clipboard in memory, a
// clock that moves one second per entry, and fakes for the shell, the cloud and the script.
class PresentationFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setNowForTesting([this] { return m_now; });
        Pasteboard::setGeneral(&m_pasteboard);
        AppShell::setShared(&m_shell);
        ClipboardCloud::setShared(&m_cloud);
        PasteScriptRunner::setShared(&m_script);
        AccessibilityTrust::setShared(&m_trust);
        m_repository = std::make_unique<CoreDataRepository>(QStringLiteral("Clipboards"));
        // Cloud sync is on by default; the tests that want it switch it on.
        setSetting(UserPreferences::icloud, false);
    }

    void TearDown() override {
        m_repository.reset();
        AccessibilityTrust::setShared(nullptr);
        PasteScriptRunner::setShared(nullptr);
        ClipboardCloud::setShared(nullptr);
        AppShell::setShared(nullptr);
        Pasteboard::setGeneral(nullptr);
        Clock::setNowForTesting({});
    }

    CoreDataRepository& repo() { return *m_repository; }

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
    std::unique_ptr<CoreDataRepository> m_repository;
};
