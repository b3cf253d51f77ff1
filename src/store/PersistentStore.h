#pragma once

#include <functional>

#include "store/ContextChanges.h"
#include "store/FetchRequest.h"
#include "store/ObjectModel.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <unordered_map>

class ManagedObjectContext;

// The SQLite file behind the contexts (one connection, main thread): opens and migrates
// the schema, reads and writes rows, and tells the other contexts about each save.
class PersistentStore final {
public:
    struct Row {
        qint64 id = 0;
        QList<QVariant> values; // attribute order, in object form (see ManagedObject)
    };
    struct KeyRow {
        qint64 id = 0;
        QVariantList keys; // sort keys in stored form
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
    std::optional<QList<KeyRow>> fetchKeys(const FetchRequest& request, QString* error);
    std::optional<int> count(const FetchRequest& request, QString* error);
    std::optional<QList<Row>> fetchRowsByID(const EntityDescription& entity, const QList<qint64>& ids,
                                            QString* error);

    // Inside a transaction (see TransactionGuard).
    std::optional<qint64> insertRow(const EntityDescription& entity, const QList<QVariant>& values,
                                    QString* error);
    bool updateRow(const EntityDescription& entity, qint64 id, const QList<QVariant>& values, QString* error);
    bool deleteRow(const EntityDescription& entity, qint64 id, QString* error);

    void registerContext(ManagedObjectContext* context);
    void unregisterContext(ManagedObjectContext* context);
    // After `origin` saved: contexts that merge automatically refresh and report.
    void contextDidSave(ManagedObjectContext* origin, const ContextChanges& changes);

    static constexpr int schemaVersion = 1;

private:
    enum class OpenResult { Ok, Unreadable, Refused };
    OpenResult openAndMigrate(QString* error);
    OpenResult migrate(QString* error);
    void close();
    bool moveAside(QString* movedTo);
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
