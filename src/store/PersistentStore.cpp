/*
 * Opens a SQLite file for an object model through a named Qt SQL connection and brings its schema
 * to the current version. A version 1 file is converted by rewriting it, and a file that cannot be
 * read is moved aside and replaced by a new one. It then runs the row reads, counts, inserts,
 * updates and deletes that contexts ask for, through a cache of prepared statements keyed by their
 * SQL text. load must succeed before any of these run, because cachedQuery refuses while the store
 * is not loaded. Contexts register here so that a save by one is passed to the others that merge
 * automatically.
 */
#include "store/PersistentStore.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "store/ManagedObjectContext.h"
#include "store/SqliteTextFunctions.h"
#include "store/StoreConverter.h"
#include "store/StoreSchema.h"
#include "store/TransactionGuard.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>

namespace {
// Each store gets its own connection name, so several stores can be open at once without sharing a
// Qt connection.
int nextConnectionNumber = 0;
// Prepared statements are kept by their text; texts vary only with the shape of a
// request, so the cache stays small. It is emptied when it grows past this.
constexpr int maximumCachedQueries = 64;

QString errorText(const QSqlError& error) {
    return error.text();
}

// Lists the primary-key column first, then the attributes in declaration order. readRow relies on
// this order: it reads the ID from the first column and attribute i from column first + 1 + i.
QString attributeColumns(const EntityDescription& entity) {
    QStringList columns{StoreSchema::primaryKeyColumn()};
    for (const AttributeDescription& attribute : entity.attributes) {
        columns.append(attribute.name);
    }
    return columns.join(QStringLiteral(", "));
}

// Runs a one-off statement that is neither prepared nor cached. When firstValue is given, it
// receives the first column of the first row, or an invalid QVariant if the statement returned no
// row.
bool execute(QSqlDatabase& database, const QString& sql, QString* error, QVariant* firstValue = nullptr) {
    QSqlQuery query(database);
    if (!query.exec(sql)) {
        if (error) {
            *error = errorText(query.lastError());
        }
        return false;
    }
    if (firstValue) {
        *firstValue = query.next() ? query.value(0) : QVariant();
    }
    return true;
}
} // namespace

// Only records the model, the path and a unique connection name; nothing is opened until load.
PersistentStore::PersistentStore(const ObjectModel& model, QString filePath)
    : m_model(model), m_filePath(std::move(filePath)),
      m_connectionName(QStringLiteral("zeraz-store-") + QString::number(nextConnectionNumber++)) {}

PersistentStore::~PersistentStore() {
    close();
}

// The prepared queries are dropped first, because they belong to the connection about to be
// removed. The inner block destroys the local QSqlDatabase handle before removeDatabase, because
// Qt expects no handle to that connection to be alive at that point.
void PersistentStore::close() {
    m_queries.clear();
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_loaded = false;
}

// The false argument returns the existing connection without trying to open it.
QSqlDatabase PersistentStore::database() const {
    return QSqlDatabase::database(m_connectionName, false);
}

bool PersistentStore::load(QString* error) {
    QString failure;
    // A conversion that stopped between its two renames left only the original, under its
    // backup name: put it back and convert it again.
    if (!QFileInfo::exists(m_filePath) && QFileInfo::exists(conversionBackupPath())) {
        QFile::rename(conversionBackupPath(), m_filePath);
    }
    // Fallbacks run in this order. A version 1 file is converted and then opened again. A file
    // that exists but cannot be read is renamed aside, and a new empty store is created at the
    // path. Any other result that is not Ok fails the load with the last failure text.
    OpenResult result = openAndMigrate(&failure);
    if (result == OpenResult::NeedsConversion) {
        // The connection left by openAndMigrate must go before convertVersion1 adds one under the
        // same name.
        close();
        result = convertVersion1(&failure) ? openAndMigrate(&failure) : OpenResult::Refused;
    }
    // Only an existing file is moved aside; Unreadable for a missing file falls through as a
    // failure. If the rename fails, the result stays Unreadable and the load fails.
    if (result == OpenResult::Unreadable && QFileInfo::exists(m_filePath)) {
        close();
        QString movedTo;
        if (moveAside(&movedTo)) {
            Log::print(QStringLiteral("Store file could not be opened (") + failure +
                       QStringLiteral("); moved it aside to ") + movedTo +
                       QStringLiteral(" and created a fresh store"));
            result = openAndMigrate(&failure);
        }
    }
    // Every failure path closes here, so a failed load leaves no connection registered and
    // m_loaded false.
    if (result != OpenResult::Ok) {
        close();
        if (error) {
            *error = failure;
        }
        return false;
    }
    // Set only after a full open and migration; cachedQuery checks it before preparing anything.
    m_loaded = true;
    // The converted store opened: the original is no longer needed.
    if (QFileInfo::exists(conversionBackupPath())) {
        QFile::remove(conversionBackupPath());
    }
    return true;
}

// The steps are ordered so that one full copy stays on disk throughout. The log is checkpointed
// into the file, a converted copy is written beside it, and the original is renamed to the backup
// name. Then the old log files are removed and the copy is renamed into place. If the last rename
// fails, the backup is renamed back. If the process stops between the two renames, load finds only
// the backup and restores it.
bool PersistentStore::convertVersion1(QString* error) {
    {
        // Everything the write-ahead log holds goes into the file before it is read.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(m_filePath);
        if (db.open()) {
            execute(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), nullptr);
            db.close();
        }
    }
    // The connection must be gone before the converter opens the file and before the renames
    // below.
    QSqlDatabase::removeDatabase(m_connectionName);
    const QString converted = m_filePath + QStringLiteral(".converting");
    StoreConverter converter(m_model, m_filePath, converted);
    QString failure;
    if (!converter.convert(&failure)) {
        *error = QStringLiteral("cannot convert the store from schema version 1: ") + failure;
        return false;
    }
    // A backup left by an earlier attempt is removed first, because QFile::rename does not
    // overwrite an existing file.
    QFile::remove(conversionBackupPath());
    if (!QFile::rename(m_filePath, conversionBackupPath())) {
        *error = QStringLiteral("cannot keep the original store aside while converting it");
        QFile::remove(converted);
        return false;
    }
    // The old log files belong to the original file; they are removed so they are not taken as the
    // converted file's own.
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile::remove(m_filePath + suffix);
    }
    if (!QFile::rename(converted, m_filePath)) {
        *error = QStringLiteral("cannot put the converted store in place");
        QFile::rename(conversionBackupPath(), m_filePath);
        return false;
    }
    Log::print(QStringLiteral("Converted the store to schema version ") + QString::number(schemaVersion));
    return true;
}

// Returns Refused for failures that moving the file aside would not cure: no driver, no file to
// open, or functions that cannot be registered. Returns Unreadable for failures that come from the
// file's content, which load answers by moving the file aside.
PersistentStore::OpenResult PersistentStore::openAndMigrate(QString* error) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    if (!db.isValid()) {
        *error = QStringLiteral("the SQLite driver (QSQLITE) is not available");
        return OpenResult::Refused;
    }
    db.setDatabaseName(m_filePath);
    // Qt's SQLite driver waits up to this many milliseconds for another connection's lock before a
    // statement fails as busy.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        *error = errorText(db.lastError());
        return QFileInfo::exists(m_filePath) ? OpenResult::Unreadable : OpenResult::Refused;
    }
    if (!SqliteTextFunctions::registerOn(db)) {
        *error = QStringLiteral("cannot register the text functions on the SQLite connection");
        return OpenResult::Refused;
    }
    // Texts are kept as UTF-8 (half the size of UTF-16 for most text); a text that UTF-8 cannot
    // carry is kept as a blob (see StoreSchema::textToStored). Takes effect only on a new file.
    // Reading the schema is the first access to the file: a damaged file fails here.
    if (!execute(db, QStringLiteral("PRAGMA encoding = 'UTF-8'"), error) ||
        !execute(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), error)) {
        return OpenResult::Unreadable;
    }
    QVariant mode;
    // WAL lets readers go on while a write is in progress, and NORMAL does not wait for the disk
    // at every commit in that mode. Temporary tables, such as the one deleteRows uses, stay in
    // memory.
    if (!execute(db, QStringLiteral("PRAGMA journal_mode = WAL"), error, &mode) ||
        !execute(db, QStringLiteral("PRAGMA synchronous = NORMAL"), error) ||
        !execute(db, QStringLiteral("PRAGMA temp_store = MEMORY"), error)) {
        return OpenResult::Unreadable;
    }
    return migrate(error);
}

// Reads the file's version from SQLite's user_version, which is 0 for a file never given one. It
// then accepts the version, refuses a newer one, or asks for conversion of version 1. Any other
// older version runs the upgrade steps inside one transaction.
PersistentStore::OpenResult PersistentStore::migrate(QString* error) {
    QSqlDatabase db = database();
    QVariant versionValue;
    if (!execute(db, QStringLiteral("PRAGMA user_version"), error, &versionValue)) {
        return OpenResult::Unreadable;
    }
    const int version = versionValue.toInt();
    if (version == schemaVersion) {
        return OpenResult::Ok;
    }
    if (version > schemaVersion) {
        // Written by a newer zeraz: leave it alone rather than lose what it holds.
        *error = QStringLiteral("the store has schema version ") + QString::number(version) +
                 QStringLiteral(", newer than this program's ") + QString::number(schemaVersion);
        return OpenResult::Refused;
    }
    if (version == 1) {
        // SQLite cannot change the text encoding of a file: the file is rewritten.
        return OpenResult::NeedsConversion;
    }
    // The steps and the new user_version are committed together. Every failure below returns
    // before commit(), so the version is never written without the schema.
    TransactionGuard transaction(db);
    if (!transaction.isActive()) {
        *error = transaction.error();
        return OpenResult::Unreadable;
    }
    // One step per schema version; each brings the file from version v to v + 1.
    for (int from = version; from < schemaVersion; ++from) {
        // Version 0 creates the whole current schema and sets `from` to schemaVersion, which ends
        // the loop. Any other version below the current one has no step and is refused. Version 1
        // never reaches this loop, because it returned NeedsConversion above.
        switch (from) {
        case 0: {
            // A new file gets the current schema at once.
            QVariant tables;
            if (!execute(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'"), error,
                         &tables)) {
                return OpenResult::Unreadable;
            }
            // A version 0 file that already has tables is not a new store. It counts as
            // Unreadable, so load moves it aside instead of adding tables next to someone else's.
            if (tables.toInt() != 0) {
                *error = QStringLiteral("the file holds tables of another program");
                return OpenResult::Unreadable;
            }
            for (const QString& statement : StoreSchema::createStatements(m_model)) {
                if (!execute(db, statement, error)) {
                    return OpenResult::Unreadable;
                }
            }
            from = schemaVersion;
            break;
        }
        default:
            *error = QStringLiteral("no migration from schema version ") + QString::number(from);
            return OpenResult::Refused;
        }
    }
    if (!execute(db, QStringLiteral("PRAGMA user_version = ") + QString::number(schemaVersion), error) ||
        !transaction.commit()) {
        if (error->isEmpty()) {
            *error = transaction.error();
        }
        return OpenResult::Unreadable;
    }
    // Loads the planner statistics the migration wrote.
    execute(db, QStringLiteral("ANALYZE sqlite_schema"), nullptr);
    return OpenResult::Ok;
}

// Names the copy after the path with a time stamp to the second. If that name is taken, -2, -3 and
// so on are added until a name is free. Example: with stamp S, the first copy is path.broken-S and
// a second one in the same second is path.broken-S-2.
bool PersistentStore::moveAside(QString* movedTo) {
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = m_filePath + QStringLiteral(".broken-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n) {
        target = m_filePath + QStringLiteral(".broken-") + stamp + QLatin1Char('-') + QString::number(n);
    }
    if (!QFile::rename(m_filePath, target)) {
        return false;
    }
    // The journal files belong to the broken file; keep them beside it.
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(m_filePath + suffix)) {
            // The result of moving each journal file is not checked; only the main file's rename
            // decides what moveAside returns.
            QFile::rename(m_filePath + suffix, target + suffix);
        }
    }
    *movedTo = target;
    return true;
}

// Returns a prepared query that the cache owns. The pointer stays valid only until the cache is
// cleared, which happens when it is full or on close, so callers use it at once and never keep it.
// A failed prepare is not cached, so the same text is prepared again on its next use.
QSqlQuery* PersistentStore::cachedQuery(const QString& sql, QString* error) {
    if (!m_loaded) {
        if (error) {
            *error = QStringLiteral("the store is not loaded");
        }
        return nullptr;
    }
    if (const auto found = m_queries.find(sql); found != m_queries.end()) {
        return found->second.get();
    }
    // At 64 entries the whole cache is emptied before the new statement is added; no single entry
    // is evicted.
    if (m_queries.size() >= maximumCachedQueries) {
        m_queries.clear();
    }
    auto query = std::make_unique<QSqlQuery>(database());
    // Callers only step forward with next(), so the driver need not keep rows it has already
    // passed.
    query->setForwardOnly(true);
    if (!query->prepare(sql)) {
        if (error) {
            *error = errorText(query->lastError());
        }
        return nullptr;
    }
    return m_queries.emplace(sql, std::move(query)).first->second.get();
}

// The predicate always yields a WHERE clause. Its bound values go into `bindings` first and the
// LIMIT value after them, matching the order of the placeholders in the text. Without withOrder,
// as for count, neither ORDER BY nor LIMIT is added.
QString PersistentStore::selectSql(const FetchRequest& request, const EntityDescription& entity,
                                   const QString& columns, QVariantList& bindings, bool withOrder,
                                   QString* error) const {
    QString where;
    if (!request.predicate.toSql(entity, where, bindings, error)) {
        return QString();
    }
    QString sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + entity.name +
                  QStringLiteral(" WHERE ") + where;
    if (withOrder) {
        QStringList order;
        for (const SortDescriptor& sort : request.sortDescriptors) {
            // Sort keys are written into the SQL text as given, so only names declared as
            // attributes of the entity are accepted.
            if (!entity.attribute(sort.key)) {
                if (error) {
                    *error = QStringLiteral("keypath ") + sort.key + QStringLiteral(" not found in entity ") +
                             entity.name;
                }
                return QString();
            }
            order.append(sort.key + (sort.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
        }
        // The primary key is added as the last sort key, so rows that tie on every other key come
        // back in a fixed order. It follows the direction of the first sort key, or ascending when
        // there is none. Example: sorted by date DESC, two items with the same date come back with
        // the higher primary key first.
        const bool ascending = request.sortDescriptors.isEmpty() || request.sortDescriptors.first().ascending;
        order.append(StoreSchema::primaryKeyColumn() +
                     (ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
        sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
        // No limit, zero or a negative value all mean every matching row.
        if (request.fetchLimit && *request.fetchLimit > 0) {
            sql += QStringLiteral(" LIMIT ?");
            bindings.append(QVariant(static_cast<qint64>(*request.fetchLimit)));
        }
    }
    return sql;
}

PersistentStore::Row PersistentStore::readRow(const EntityDescription& entity, const QSqlQuery& query,
                                              int firstColumn) const {
    Row row;
    // The ID is read from firstColumn, and attribute i from firstColumn + 1 + i, converted back
    // from its stored form.
    row.id = query.value(firstColumn).toLongLong();
    row.values.reserve(entity.attributes.size());
    for (int i = 0; i < entity.attributes.size(); ++i) {
        row.values.append(StoreSchema::fromStored(entity.attributes.at(i), query.value(firstColumn + 1 + i)));
    }
    return row;
}

// Runs a SELECT for the request with the columns that `columns` names for its entity. Returns
// the executed query, ready to step through (the caller calls finish()), or null with `error`
// set.
QSqlQuery* PersistentStore::runSelect(const FetchRequest& request,
                                      const std::function<QString(const EntityDescription&)>& columns,
                                      bool withOrder, const EntityDescription** entityOut, QString* error) {
    const EntityDescription* entity = m_model.entity(request.entityName);
    if (!entity) {
        if (error) {
            *error = QStringLiteral("no entity named ") + request.entityName;
        }
        return nullptr;
    }
    QVariantList bindings;
    const QString sql = selectSql(request, *entity, columns(*entity), bindings, withOrder, error);
    // An empty text means selectSql failed and has already set error.
    QSqlQuery* query = sql.isEmpty() ? nullptr : cachedQuery(sql, error);
    if (!query) {
        return nullptr;
    }
    // Bindings are positional and are all set again on every run, because the cached query may be
    // reused with other values.
    for (int i = 0; i < bindings.size(); ++i) {
        query->bindValue(i, bindings.at(i));
    }
    if (!query->exec()) {
        if (error) {
            *error = errorText(query->lastError());
        }
        // finish() resets the failed statement so the cached query can run again.
        query->finish();
        return nullptr;
    }
    if (entityOut) {
        *entityOut = entity;
    }
    return query;
}

std::optional<QList<PersistentStore::Row>> PersistentStore::fetchRows(const FetchRequest& request,
                                                                      QString* error) {
    const EntityDescription* entity = nullptr;
    // Ordered and limited as the request asks. Every row is read before finish releases the
    // statement.
    QSqlQuery* query = runSelect(request, attributeColumns, true, &entity, error);
    if (!query) {
        return std::nullopt;
    }
    QList<Row> rows;
    while (query->next()) {
        rows.append(readRow(*entity, *query, 0));
    }
    query->finish();
    return rows;
}

// Counts without ORDER BY or LIMIT, then caps the total by the fetch limit, so the result matches
// what fetchRows would return. Example: 120 matching rows with fetchLimit 50 give 50; with
// fetchLimit 0 they give 120.
std::optional<int> PersistentStore::count(const FetchRequest& request, QString* error) {
    QSqlQuery* query = runSelect(
        request, [](const EntityDescription&) { return QStringLiteral("count(*)"); }, false, nullptr, error);
    if (!query) {
        return std::nullopt;
    }
    if (!query->next()) {
        if (error) {
            *error = errorText(query->lastError());
        }
        query->finish();
        return std::nullopt;
    }
    int total = query->value(0).toInt();
    query->finish();
    if (request.fetchLimit && *request.fetchLimit > 0) {
        total = std::min(total, *request.fetchLimit);
    }
    return total;
}

// Sends the IDs in pages of 64, each as one IN list with exactly 64 placeholders, so one statement
// text serves every page and stays cached. Example: 150 IDs make pages of 64, 64 and 22, and the
// last page binds its 42 unused places to a null integer, which matches no row. Rows come back in
// the database's order, not in the order of ids, and an ID with no row simply adds nothing.
std::optional<QList<PersistentStore::Row>>
PersistentStore::fetchRowsByID(const EntityDescription& entity, const QList<qint64>& ids, QString* error) {
    QList<Row> rows;
    // Pages of a fixed size keep the number of distinct statements small.
    constexpr int pageSize = 64;
    for (qsizetype start = 0; start < ids.size(); start += pageSize) {
        QString placeholders = QStringLiteral("?");
        for (int i = 1; i < pageSize; ++i) {
            placeholders += QStringLiteral(",?");
        }
        const QString sql = QStringLiteral("SELECT ") + attributeColumns(entity) + QStringLiteral(" FROM ") +
                            entity.name + QStringLiteral(" WHERE ") + StoreSchema::primaryKeyColumn() +
                            QStringLiteral(" IN (") + placeholders + QLatin1Char(')');
        QSqlQuery* query = cachedQuery(sql, error);
        if (!query) {
            return std::nullopt;
        }
        for (int i = 0; i < pageSize; ++i) {
            const qsizetype index = start + i;
            query->bindValue(i, index < ids.size() ? QVariant(ids.at(index))
                                                   : QVariant(QMetaType::fromType<qint64>()));
        }
        if (!query->exec()) {
            if (error) {
                *error = errorText(query->lastError());
            }
            query->finish();
            return std::nullopt;
        }
        while (query->next()) {
            rows.append(readRow(entity, *query, 0));
        }
        query->finish();
    }
    return rows;
}

// Binds each attribute, converted to its stored form, at positions 0 to n-1 in declaration order.
// values needs one entry per attribute of the entity.
void PersistentStore::bindValues(QSqlQuery& query, const EntityDescription& entity,
                                 const QList<QVariant>& values) const {
    int position = 0;
    for (int i = 0; i < entity.attributes.size(); ++i) {
        const AttributeDescription& attribute = entity.attributes.at(i);
        const QVariant stored = StoreSchema::toStored(attribute, values.at(i));
        query.bindValue(position++, stored);
    }
}

namespace {
// Attribute names only. The primary key is left out: insertRow lets SQLite assign it and reads it
// back, and updateRow uses it in the WHERE clause.
QStringList writableColumns(const EntityDescription& entity) {
    QStringList columns;
    for (const AttributeDescription& attribute : entity.attributes) {
        columns.append(attribute.name);
    }
    return columns;
}
} // namespace

std::optional<qint64> PersistentStore::insertRow(const EntityDescription& entity,
                                                 const QList<QVariant>& values, QString* error) {
    const QStringList columns = writableColumns(entity);
    QStringList placeholders;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        placeholders.append(QStringLiteral("?"));
    }
    const QString sql = QStringLiteral("INSERT INTO ") + entity.name + QStringLiteral(" (") +
                        columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                        placeholders.join(QStringLiteral(", ")) + QLatin1Char(')');
    QSqlQuery* query = cachedQuery(sql, error);
    if (!query) {
        return std::nullopt;
    }
    bindValues(*query, entity, values);
    if (!query->exec()) {
        if (error) {
            *error = errorText(query->lastError());
        }
        return std::nullopt;
    }
    // The new row's primary key is read from the statement before finish releases it.
    const qint64 id = query->lastInsertId().toLongLong();
    query->finish();
    return id;
}

bool PersistentStore::updateRow(const EntityDescription& entity, qint64 id, const QList<QVariant>& values,
                                QString* error) {
    QStringList assignments;
    for (const QString& column : writableColumns(entity)) {
        assignments.append(column + QStringLiteral(" = ?"));
    }
    const QString sql = QStringLiteral("UPDATE ") + entity.name + QStringLiteral(" SET ") +
                        assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                        StoreSchema::primaryKeyColumn() + QStringLiteral(" = ?");
    QSqlQuery* query = cachedQuery(sql, error);
    if (!query) {
        return false;
    }
    bindValues(*query, entity, values);
    // The ID takes the placeholder after the attributes: with n assignments, it is position n.
    query->bindValue(static_cast<int>(assignments.size()), id);
    const bool ok = query->exec();
    if (!ok && error) {
        *error = errorText(query->lastError());
    }
    query->finish();
    return ok;
}

bool PersistentStore::deleteRow(const EntityDescription& entity, qint64 id, QString* error) {
    const QString sql = QStringLiteral("DELETE FROM ") + entity.name + QStringLiteral(" WHERE ") +
                        StoreSchema::primaryKeyColumn() + QStringLiteral(" = ?");
    QSqlQuery* query = cachedQuery(sql, error);
    if (!query) {
        return false;
    }
    query->bindValue(0, id);
    const bool ok = query->exec();
    if (!ok && error) {
        *error = errorText(query->lastError());
    }
    query->finish();
    return ok;
}

bool PersistentStore::deleteRows(const EntityDescription& entity, const QList<qint64>& ids,
                                 bool withLargeData, QString* error) {
    // One statement for all rows rather than one per row: SQLite opens a savepoint on the
    // search index for every statement that writes it, and the index writes out its pending
    // changes at each one.
    QSqlDatabase db = database();
    // The IDs are first written to a temporary table, which is emptied before and after use, and
    // each DELETE then selects its rows from it. This way the number of IDs adds no statements
    // against the indexed tables. INSERT OR IGNORE lets a duplicate ID pass without an error.
    const QString doomed = QStringLiteral("temp.zeraz_doomed");
    if (!execute(db, QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS zeraz_doomed (id INTEGER PRIMARY KEY)"),
                 error) ||
        !execute(db, QStringLiteral("DELETE FROM ") + doomed, error)) {
        return false;
    }
    QSqlQuery* insert =
        cachedQuery(QStringLiteral("INSERT OR IGNORE INTO ") + doomed + QStringLiteral(" VALUES (?)"), error);
    if (!insert) {
        return false;
    }
    for (const qint64 id : ids) {
        insert->bindValue(0, id);
        if (!insert->exec()) {
            if (error) {
                *error = errorText(insert->lastError());
            }
            return false;
        }
    }
    insert->finish();
    const QString chosen = QStringLiteral(" IN (SELECT id FROM ") + doomed + QLatin1Char(')');
    // With withLargeData, the CClipboardLargeData rows whose id equals the id of a chosen
    // CClipboardItem row are deleted first, while those items still exist to be matched. This step
    // names CClipboardItem directly, whatever entity is passed. The && chain stops at the first
    // failing statement and returns false.
    return (!withLargeData ||
            execute(db,
                    QStringLiteral(
                        "DELETE FROM CClipboardLargeData WHERE id IN (SELECT id FROM CClipboardItem WHERE "
                        "id IS NOT NULL AND Z_PK") +
                        chosen + QLatin1Char(')'),
                    error)) &&
           execute(db,
                   QStringLiteral("DELETE FROM ") + entity.name + QStringLiteral(" WHERE ") +
                       StoreSchema::primaryKeyColumn() + chosen,
                   error) &&
           execute(db, QStringLiteral("DELETE FROM ") + doomed, error);
}

// Contexts are held as plain pointers. A context must unregister before it is destroyed, because
// contextDidSave calls every registered one.
void PersistentStore::registerContext(ManagedObjectContext* context) {
    m_contexts.append(context);
}

void PersistentStore::unregisterContext(ManagedObjectContext* context) {
    m_contexts.removeAll(context);
}

void PersistentStore::contextDidSave(ManagedObjectContext* origin, const ContextChanges& changes) {
    // The loop runs over a copy of the list, so a context may register or unregister during its
    // merge without disturbing it. The saving context is skipped, and so are contexts that do not
    // merge automatically.
    const QList<ManagedObjectContext*> contexts = m_contexts;
    for (ManagedObjectContext* context : contexts) {
        if (context != origin && context->automaticallyMergesChangesFromParent()) {
            context->mergeChangesFromSave(changes);
        }
    }
}
