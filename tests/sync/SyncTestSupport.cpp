/*
 * Builds isolated local stores for sync tests, each with its own temporary folder. It also
 * switches the cloud client's process-wide logging and ignored entities for as long as a defaults
 * object lives.
 */
#include "SyncTestSupport.h"

#include "sync/VLCloudKit.h"

#include "store/CClipboardItem.h"

// m_dir is declared first, so its path exists before the repository and settings file are built
// from it.
LocalStore::LocalStore(const QString& name)
    : m_repository(std::make_unique<CoreDataRepository>(name, m_dir.path())),
      m_userDefaults(std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("zeraz.conf")))) {}

ManagedObjectPtr LocalStore::addItem(CClipboardItemKind kind, const QString& text, const QDateTime& date) {
    // Each sync flag is set to false, so a new entry is pending upload and not deleted; it is
    // saved at once.
    ManagedObjectPtr object = moc()->insertNewObject(CClipboardItem::entityName());
    object->setValue(QStringLiteral("stringValue"), text);
    object->setValue(QStringLiteral("date"), date);
    object->setValue(QStringLiteral("kind"), qint64(kind));
    object->setValue(QStringLiteral("isUploaded"), false);
    object->setValue(QStringLiteral("markedForDeletion"), false);
    object->setValue(QStringLiteral("hasLargeData"), false);
    moc()->save();
    return object;
}

QList<ManagedObjectPtr> LocalStore::items() {
    return moc()->executeFetchRequest(FetchRequest{CClipboardItem::entityName(), Predicate::all(), {}, {}});
}

// A linear scan: with duplicate texts the first in row order wins, and null means no match.
ManagedObjectPtr LocalStore::itemWithText(const QString& text) {
    for (const ManagedObjectPtr& object : items()) {
        if (textOf(object) == text) {
            return object;
        }
    }
    return nullptr;
}

QString textOf(const ManagedObjectPtr& object) {
    return object ? object->value(QStringLiteral("stringValue")).toString() : QString();
}

CloudClientTestDefaults::CloudClientTestDefaults() {
    // These settings are static and affect every client in the process until the destructor resets
    // them.
    VLCloudKit::setLoggingEnabled(true);
    VLCloudKit::setIgnoredEntities({QStringLiteral("CClipboardLargeData")});
}

CloudClientTestDefaults::~CloudClientTestDefaults() {
    VLCloudKit::setLoggingEnabled(false);
    VLCloudKit::setIgnoredEntities({});
}
