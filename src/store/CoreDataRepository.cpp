/*
 * Opens the clipboard-history store on first use and offers the queries and writes that go through
 * it. The directory, file path, persistent store and both contexts are each made on first request
 * and then kept, so the first call to either context also opens the store. Every query and write
 * here runs in the cache context. Each write ends in saveContext, which saves the cache context
 * before the view context. Fetch results pass through castAll, which keeps only objects of the
 * requested class.
 */
#include "store/CoreDataRepository.h"

#include "config/BuildConfig.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Pasteboard.h"
#include "platform/XdgPaths.h"
#include "store/PersistentStore.h"
#include "store/Utils.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

CoreDataRepository::CoreDataRepository(QString databaseName, QString storeDirectory)
    : m_databaseName(std::move(databaseName)), m_storeDirectory(std::move(storeDirectory)) {}

CoreDataRepository::~CoreDataRepository() {
    // Contexts first: they unregister from the store.
    m_viewContext.reset();
    m_cacheContext.reset();
    m_store.reset();
}

// The result is kept in m_storeDirectory, so any later call returns the same path, and a directory
// given to the constructor is returned unchanged.
QString CoreDataRepository::applicationDocumentsDirectory() {
    if (!m_storeDirectory.isEmpty()) {
        return m_storeDirectory;
    }
    const QString base = XdgPaths::dataHome();
    const QString folder = base + QLatin1Char('/') + QString::fromLatin1(BuildConfig::BundleIdentifier);
    QDir dir;
    // The data folder itself may be missing on a fresh account.
    if (!QFileInfo::exists(folder) && (!dir.mkpath(base) || !dir.mkdir(folder))) {
        // If the base folder or the subfolder cannot be created, the store falls back to the base
        // data folder itself.
        m_storeDirectory = base;
        return m_storeDirectory;
    }
    m_storeDirectory = folder;
    return m_storeDirectory;
}

// For example, with the database name Clipboards this is <directory>/Clipboards.sqlite.
QString CoreDataRepository::storeFilePath() {
    return applicationDocumentsDirectory() + QLatin1Char('/') + m_databaseName + QStringLiteral(".sqlite");
}

PersistentStore* CoreDataRepository::persistentContainer() {
    // A failed load is only logged: the store object is kept and returned, and later calls do not
    // try to load it again.
    if (!m_store) {
        const QString path = storeFilePath();
        Log::print(QStringLiteral("CoreData at path: ") + QUrl::fromLocalFile(path).toString());
        m_store = std::make_unique<PersistentStore>(ObjectModel::clipboards(), path);
        QString error;
        if (!m_store->load(&error)) {
            Log::print(QStringLiteral("Unresolved error ") + error + QStringLiteral(", {path: ") + path +
                       QStringLiteral("}"));
        }
    }
    return m_store.get();
}

ManagedObjectContext* CoreDataRepository::viewContext() {
    if (!m_viewContext) {
        m_viewContext =
            std::make_unique<ManagedObjectContext>(persistentContainer(), QStringLiteral("viewContext"));
        m_viewContext->setAutomaticallyMergesChangesFromParent(true);
    }
    return m_viewContext.get();
}

ManagedObjectContext* CoreDataRepository::cacheContext() {
    if (!m_cacheContext) {
        m_cacheContext =
            std::make_unique<ManagedObjectContext>(persistentContainer(), QStringLiteral("cacheContext"));
    }
    return m_cacheContext.get();
}

// Calling this creates both contexts, and with them the store, if they do not exist yet.
void CoreDataRepository::saveContext() {
    ManagedObjectContext* cache = cacheContext();
    if (cache->hasChanges()) {
        cache->save();
        Log::print(QStringLiteral("Cache Context save ") + cache->description());
    }
    ManagedObjectContext* view = viewContext();
    if (view->hasChanges()) {
        view->save();
        Log::print(QStringLiteral("View Context save ") + view->description());
    }
}

QList<ManagedObjectPtr> CoreDataRepository::fetchObjects(const FetchRequest& request) {
    return cacheContext()->executeFetchRequest(request);
}

namespace {
// Null objects and objects of another class are skipped, so the result may be shorter than the
// input; the order is kept.
template <typename T> QList<std::shared_ptr<T>> castAll(const QList<ManagedObjectPtr>& objects) {
    QList<std::shared_ptr<T>> result;
    result.reserve(objects.size());
    for (const ManagedObjectPtr& object : objects) {
        if (auto typed = std::dynamic_pointer_cast<T>(object)) {
            result.append(std::move(typed));
        }
    }
    return result;
}
} // namespace

QList<CClipboardItemPtr> CoreDataRepository::fetchClipboards(CClipboardItemKind kind,
                                                             std::optional<QDateTime> olderThan,
                                                             std::optional<int> limit) {
    QList<Predicate> conditions{
        Predicate::compare(QStringLiteral("kind"), Predicate::Op::Equal, clipboardItemKindRaw(kind)),
        Predicate::compare(QStringLiteral("markedForDeletion"), Predicate::Op::Equal, false)};
    // The date bound is inclusive: an entry dated exactly olderThan is returned.
    if (olderThan) {
        conditions.append(Predicate::compare(QStringLiteral("date"), Predicate::Op::LessOrEqual, *olderThan));
    }
    // The date key is descending, so the newest entries come first; an empty limit means no
    // maximum.
    const FetchRequest request{CClipboardItem::entityName(),
                               Predicate::andAll(conditions),
                               {{QStringLiteral("date"), false}},
                               limit};
    return castAll<CClipboardItem>(fetchObjects(request));
}

CClipboardItemPtr CoreDataRepository::findClipboard(const QString& text) {
    // A limit of 1 with the date key descending returns only the newest matching entry; null when
    // none matches.
    const FetchRequest request{
        CClipboardItem::entityName(),
        Predicate::andAll(
            {Predicate::compare(QStringLiteral("stringValue"), Predicate::Op::Equal, text),
             Predicate::compare(QStringLiteral("markedForDeletion"), Predicate::Op::Equal, false)}),
        {{QStringLiteral("date"), false}},
        1};
    const QList<CClipboardItemPtr> found = castAll<CClipboardItem>(fetchObjects(request));
    return found.isEmpty() ? nullptr : found.first();
}

std::shared_ptr<CClipboardLargeData> CoreDataRepository::findLargeData(const QString& id) {
    const FetchRequest request{CClipboardLargeData::entityName(),
                               Predicate::compare(QStringLiteral("id"), Predicate::Op::Equal, id),
                               {},
                               1};
    const QList<CClipboardLargeDataPtr> found = castAll<CClipboardLargeData>(fetchObjects(request));
    return found.isEmpty() ? nullptr : found.first();
}

CClipboardItemPtr CoreDataRepository::saveClipboard(Pasteboard& pasteboard, CClipboardItemKind kind) {
    const std::optional<QString> text = pasteboard.plainText();
    const std::optional<QString> rtf = pasteboard.rtfText();
    // Only whether the text is past the limit matters, so counting stops right after it;
    // a text of no more UTF-16 units than the limit cannot have more characters.
    const bool isLarge = text && text->size() > largeTextLimit &&
                         Utils::characterCount(*text, largeTextLimit + 1) > largeTextLimit;

    ManagedObjectContext* context = cacheContext();
    auto item =
        std::dynamic_pointer_cast<CClipboardItem>(context->insertNewObject(CClipboardItem::entityName()));
    // Returns null when the context yields no object or an object of another class.
    if (!item) {
        return nullptr;
    }
    item->setHasLargeData(isLarge);
    // For a large text, the entry keeps only the first previewLength (201) characters and drops
    // the RTF. The full text and RTF go into the large-data record below.
    item->setStringValue(isLarge ? std::optional<QString>(Utils::leftCharacters(*text, previewLength))
                                 : text);
    item->setRtfValue(isLarge ? std::nullopt : rtf);
    item->setDate(Clock::now());
    item->setKind(static_cast<int>(clipboardItemKindRaw(kind)));
    // Link detection looks at the stored string, which is the preview for a large text, and
    // replaces the requested kind with url when it finds a link.
    if (const std::optional<QString> preview = item->stringValue(); preview && Utils::detectLink(*preview)) {
        item->setKind(static_cast<int>(clipboardItemKindRaw(CClipboardItemKind::url)));
    }
    if (isLarge) {
        auto largeData = std::dynamic_pointer_cast<CClipboardLargeData>(
            context->insertNewObject(CClipboardLargeData::entityName()));
        // The same fresh UUID goes on both records, so findLargeData(item id) finds the full text.
        // A small entry gets no id here.
        const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        largeData->setStringValue(text);
        largeData->setRtfValue(rtf);
        largeData->setId(key);
        item->setId(key);
    }
    // One save writes the entry and its large-data record together.
    saveContext();
    return item;
}

CClipboardItemPtr CoreDataRepository::moveClipboard(const CClipboardItemPtr& item, CClipboardItemKind kind) {
    // A null item is returned as it is, and nothing is saved.
    if (!item) {
        return item;
    }
    item->setDate(Clock::now());
    item->setKind(static_cast<int>(clipboardItemKindRaw(kind)));
    // Clearing the flag marks the moved entry as not uploaded.
    item->setIsUploaded(false);
    saveContext();
    return item;
}
