#pragma once

#include "TestSupport.h"
#include "platform/Clock.h"
#include "platform/inmemory/InMemoryPasteboard.h"
#include "store/CoreDataRepository.h"

#include <gtest/gtest.h>

#include <memory>

// A repository over a real SQLite file in a temporary XDG data folder, with a fixed clock.
class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setNowForTesting([this] { return m_now; });
        openRepository();
    }
    void TearDown() override {
        m_repository.reset();
        Clock::setNowForTesting({});
    }

    // Closes and reopens the store file (what the next launch would read).
    void openRepository() {
        m_repository.reset();
        m_repository = std::make_unique<CoreDataRepository>(QStringLiteral("Clipboards"));
    }

    CoreDataRepository& repo() { return *m_repository; }

    // An entry written straight into the cache context and saved.
    CClipboardItemPtr addEntry(const QString& text, CClipboardItemKind kind, const QDateTime& date,
                               bool markedForDeletion = false) {
        auto item = std::dynamic_pointer_cast<CClipboardItem>(
            repo().cacheContext()->insertNewObject(CClipboardItem::entityName()));
        item->setStringValue(text);
        item->setKind(static_cast<int>(kind));
        item->setDate(date);
        item->setHasLargeData(false);
        if (markedForDeletion) {
            item->setMarkedForDeletion(true);
        }
        repo().saveContext();
        return item;
    }

    CClipboardItemPtr copy(const QString& text, CClipboardItemKind kind = CClipboardItemKind::recent,
                           std::optional<QString> rtf = std::nullopt) {
        m_pasteboard.setContents(text, std::move(rtf));
        return repo().saveClipboard(m_pasteboard, kind);
    }

    int rowCount(const QString& entity) {
        return repo().cacheContext()->countForFetchRequest(FetchRequest{entity, Predicate::all(), {}, {}});
    }

    TestEnvironment m_env;
    QDateTime m_now = QDateTime(QDate(2024, 1, 31), QTime(17, 5), Qt::UTC);
    InMemoryPasteboard m_pasteboard;
    std::unique_ptr<CoreDataRepository> m_repository;
};
