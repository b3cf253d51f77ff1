#pragma once

#include <functional>

#include "store/ContextChanges.h"
#include "store/FetchRequest.h"
#include "store/ObjectModel.h"
#include "store/PersistentStoreKeyEntry.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class ManagedObjectContext;

// The SQLite file behind the contexts (one connection, main thread): opens and migrates
// the schema, reads and writes rows, and tells the other contexts about each save.
class PersistentStore final {
public:
    struct Row {
        qint64 id = 0;
        QList<QVariant> values; // attribute order, in object form (see ManagedObject)
    };
    using KeyEntry = PersistentStoreKeyEntry;
    struct KeyPage {
        std::vector<KeyEntry> rows;   // the matching rows among those looked at, in list order
        std::optional<KeyEntry> last; // the last row looked at: the next page starts after it
        bool exhausted = false;       // no row after `last`
    };

    PersistentStore(const ObjectModel& model, QString filePath);
    ~PersistentStore();
    PersistentStore(const PersistentStore&) = delete;
    PersistentStore& operator=(const PersistentStore&) = delete;

    // Opens (or creates) the file and brings its schema up to date. A file that is not a
    // usable database is moved aside and a fresh store is created in its place.
    bool load(QString* error = nullptr);
    bool isLoaded() const { return m_loaded; }
    QString filePath() const { return m_filePath; }
    const ObjectModel& model() const { return m_model; }
    QSqlDatabase database() const;

    std::optional<QList<Row>> fetchRows(const FetchRequest& request, QString* error);
    // Lists read a page at a time (see FetchedResultsController): the rows after `after` (from
    // the start without it) in the request's order, looking at no more than `scanLimit` rows.
    // The request sorts by at most one attribute, which is stored as an integer.
    static bool supportsKeyPages(const ObjectModel& model, const FetchRequest& request);
    std::optional<KeyPage> fetchKeyPage(const FetchRequest& request, const std::optional<KeyEntry>& after,
                                        int scanLimit, QString* error);
    // Every row of the request after `after`, page by page; none on a store error.
    std::optional<std::vector<KeyEntry>> fetchAllKeys(const FetchRequest& request,
                                                      std::optional<KeyEntry> after, QString* error);
    // The whole list at once through the search index, when the request has a text condition
    // the index serves and it narrows the rows to at most `maxCandidates`; otherwise none
    // (without an error), and the list is read page by page. `maxCandidates` 0: chosen from
    // the number of rows.
    std::optional<std::vector<KeyEntry>> fetchKeysThroughSearchIndex(const FetchRequest& request,
                                                                     int maxCandidates, QString* error);
    std::optional<int> count(const FetchRequest& request, QString* error);
    std::optional<QList<Row>> fetchRowsByID(const EntityDescription& entity, const QList<qint64>& ids,
                                            QString* error);

    // Inside a transaction (see TransactionGuard).
    std::optional<qint64> insertRow(const EntityDescription& entity, const QList<QVariant>& values,
                                    QString* error);
    bool updateRow(const EntityDescription& entity, qint64 id, const QList<QVariant>& values, QString* error);
    bool deleteRow(const EntityDescription& entity, qint64 id, QString* error);
    // Deletes many rows in one statement (and, with `withLargeData`, the CClipboardLargeData
    // records of those CClipboardItem rows).
    bool deleteRows(const EntityDescription& entity, const QList<qint64>& ids, bool withLargeData,
                    QString* error);

    void registerContext(ManagedObjectContext* context);
    void unregisterContext(ManagedObjectContext* context);
    // After `origin` saved: contexts that merge automatically refresh and report.
    void contextDidSave(ManagedObjectContext* origin, const ContextChanges& changes);

    // 1: texts as UTF-16, full indexes; 2: texts as UTF-8, partial indexes, search index.
    static constexpr int schemaVersion = 2;

private:
    enum class OpenResult { Ok, Unreadable, Refused, NeedsConversion };
    OpenResult openAndMigrate(QString* error);
    OpenResult migrate(QString* error);
    void close();
    bool moveAside(QString* movedTo);
    // Brings a version 1 file to the current schema (see StoreConverter), keeping the original
    // beside it until the converted file is in place.
    bool convertVersion1(QString* error);
    QString conversionBackupPath() const { return m_filePath + QStringLiteral(".v1-backup"); }
    QSqlQuery* cachedQuery(const QString& sql, QString* error);
    QString selectSql(const FetchRequest& request, const EntityDescription& entity, const QString& columns,
                      QVariantList& bindings, bool withOrder, QString* error) const;
    QSqlQuery* runSelect(const FetchRequest& request,
                         const std::function<QString(const EntityDescription&)>& columns, bool withOrder,
                         const EntityDescription** entityOut, QString* error);
    Row readRow(const EntityDescription& entity, const QSqlQuery& query, int firstColumn) const;
    void bindValues(QSqlQuery& query, const EntityDescription& entity, const QList<QVariant>& values) const;

    const ObjectModel& m_model;
    QString m_filePath;
    QString m_connectionName;
    bool m_loaded = false;
    // Prepared statements by their text; owned here, so closing drops them all.
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> m_queries;
    QList<ManagedObjectContext*> m_contexts;
};
