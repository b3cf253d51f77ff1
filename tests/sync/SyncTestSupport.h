#pragma once

#include "platform/CloudRecord.h"
#include "platform/UserDefaults.h"
#include "store/CClipboardItemKind.h"
#include "store/CKRecordID.h"
#include "store/CoreDataRepository.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <memory>

// One zeraz store of its own: a temporary folder, a repository over a SQLite file there and
// a settings file of its own.
class LocalStore final {
public:
    explicit LocalStore(const QString& name = QStringLiteral("Clipboards"));

    CoreDataRepository& repository() { return *m_repository; }
    ManagedObjectContext* moc() { return m_repository->cacheContext(); }
    UserDefaults& userDefaults() { return *m_userDefaults; }

    // A saved history entry.
    ManagedObjectPtr addItem(CClipboardItemKind kind, const QString& text,
                             const QDateTime& date = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC));
    // Every entry, in row order.
    QList<ManagedObjectPtr> items();
    ManagedObjectPtr itemWithText(const QString& text);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<CoreDataRepository> m_repository;
    std::unique_ptr<UserDefaults> m_userDefaults;
};

QString textOf(const ManagedObjectPtr& object);

// The cloud client as the tests want it while this lives: logging on, large data left out of
// the cloud. The defaults come back when it goes.
class CloudClientTestDefaults final {
public:
    CloudClientTestDefaults();
    ~CloudClientTestDefaults();
    CloudClientTestDefaults(const CloudClientTestDefaults&) = delete;
    CloudClientTestDefaults& operator=(const CloudClientTestDefaults&) = delete;
};
