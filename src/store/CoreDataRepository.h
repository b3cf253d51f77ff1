#pragma once

#include "store/CClipboardItem.h"
#include "store/CClipboardItemKind.h"
#include "store/CClipboardLargeData.h"
#include "store/FetchRequest.h"
#include "store/ManagedObjectContext.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class Pasteboard;
class PersistentStore;

// The history store (main thread): where the file lives, the two contexts, the one save
// routine and the queries and writes that intake, cleanup and the list share.
//
// viewContext: read by the lists; merges every save of the cache context.
// cacheContext: all queries and writes of this class, the cloud client and the synchronizer.
class CoreDataRepository {
public:
    // Store file <storeDirectory>/<databaseName>.sqlite; an empty directory means
    // $XDG_DATA_HOME/<BundleIdentifier>.
    explicit CoreDataRepository(QString databaseName, QString storeDirectory = {});
    virtual ~CoreDataRepository();
    CoreDataRepository(const CoreDataRepository&) = delete;
    CoreDataRepository& operator=(const CoreDataRepository&) = delete;

    // The database of the application's history.
    static inline const QString historyDatabaseName = QStringLiteral("Clipboards");

    QString databaseName() const { return m_databaseName; }
    QString applicationDocumentsDirectory();
    QString storeFilePath();
    PersistentStore* persistentContainer();
    ManagedObjectContext* viewContext();
    ManagedObjectContext* cacheContext();

    // Saves the cache context, then the view context, each only when it has changes.
    virtual void saveContext();

    // In the cache context. A failing fetch yields an empty list.
    QList<ManagedObjectPtr> fetchObjects(const FetchRequest& request);
    // Unmarked entries of exactly that kind, newest first, optionally not newer than a date.
    QList<CClipboardItemPtr> fetchClipboards(CClipboardItemKind kind, std::optional<QDateTime> olderThan = {},
                                             std::optional<int> limit = {});
    // Newest unmarked entry of any kind whose text is canonically equal to `text`.
    CClipboardItemPtr findClipboard(const QString& text);
    std::shared_ptr<CClipboardLargeData> findLargeData(const QString& id);
    // Creates an entry from the clipboard's text (and RTF) and saves. Returns null only
    // when the store is unusable.
    CClipboardItemPtr saveClipboard(Pasteboard& pasteboard, CClipboardItemKind kind);
    // New kind, date now, not uploaded; saved.
    CClipboardItemPtr moveClipboard(const CClipboardItemPtr& item, CClipboardItemKind kind);

    // Texts of more than this many characters are split off into a large-data record.
    static constexpr int largeTextLimit = 5000;
    // Characters a large entry keeps as its preview.
    static constexpr int previewLength = 201;

private:
    QString m_databaseName;
    QString m_storeDirectory;
    std::unique_ptr<PersistentStore> m_store;
    std::unique_ptr<ManagedObjectContext> m_viewContext;
    std::unique_ptr<ManagedObjectContext> m_cacheContext;
};
