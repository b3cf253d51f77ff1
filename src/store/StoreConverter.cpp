/*
 * Copies every row of an old store into a freshly created file of the current schema. convert
 * opens both files on their own Qt connections and prepares the target, then runs copyRows and the
 * schema-version stamp inside one transaction before switching the file to WAL. copyRows creates
 * the tables, streams each entity's rows across with texts re-encoded by
 * StoreSchema::textToStored, and only then builds the indexes, triggers and search index. On
 * failure the partial target and its side files are deleted; on success the target gets the
 * source's file permissions.
 */
#include "store/StoreConverter.h"

#include "store/PersistentStore.h"
#include "store/SqliteTextFunctions.h"
#include "store/StoreSchema.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// Gives each convert call its own pair of connection names, so a conversion does not reuse the
// names registered by an earlier one.
int nextConverterNumber = 0;

bool run(QSqlDatabase& db, const QString& sql, QString* error) {
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}

void removeFileAndJournals(const QString& path) {
    for (const QString& suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        QFile::remove(path + suffix);
    }
}
} // namespace

StoreConverter::StoreConverter(const ObjectModel& model, QString sourcePath, QString targetPath)
    : m_model(model), m_sourcePath(std::move(sourcePath)), m_targetPath(std::move(targetPath)) {}

bool StoreConverter::convert(QString* error) {
    const int number = nextConverterNumber++;
    const QString sourceName = QStringLiteral("zeraz-convert-source-") + QString::number(number);
    const QString targetName = QStringLiteral("zeraz-convert-target-") + QString::number(number);
    removeFileAndJournals(m_targetPath);
    bool ok = false;
    {
        QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), sourceName);
        source.setDatabaseName(m_sourcePath);
        QSqlDatabase target = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), targetName);
        target.setDatabaseName(m_targetPath);
        // The && chain stops at the first failing step, whose message stays in error. Encoding
        // comes first, before any table exists. The copy and user_version commit together, and WAL
        // is recorded in the file. registerOn is required because the textkey index and the search
        // fill call zeraz_textkey and zeraz_fold.
        if (!source.open() || !target.open()) {
            *error = source.isOpen() ? target.lastError().text() : source.lastError().text();
        } else if (!SqliteTextFunctions::registerOn(target)) {
            *error = QStringLiteral("cannot register the text functions on the SQLite connection");
        } else {
            // The target is a scratch file until it is renamed into place: no journal needed.
            ok = run(target, QStringLiteral("PRAGMA encoding = 'UTF-8'"), error) &&
                 run(target, QStringLiteral("PRAGMA journal_mode = MEMORY"), error) &&
                 run(target, QStringLiteral("PRAGMA synchronous = OFF"), error) &&
                 run(target, QStringLiteral("BEGIN"), error) && copyRows(sourceName, targetName, error) &&
                 run(target,
                     QStringLiteral("PRAGMA user_version = ") +
                         QString::number(PersistentStore::schemaVersion),
                     error) &&
                 run(target, QStringLiteral("COMMIT"), error) &&
                 run(target, QStringLiteral("PRAGMA journal_mode = WAL"), error);
            // The ROLLBACK result is ignored: when the failing step came before BEGIN or after
            // COMMIT there is no transaction to undo.
            if (!ok) {
                QSqlQuery(target).exec(QStringLiteral("ROLLBACK"));
            }
        }
        source.close();
        target.close();
    }
    QSqlDatabase::removeDatabase(sourceName);
    QSqlDatabase::removeDatabase(targetName);
    if (ok) {
        QFile::setPermissions(m_targetPath, QFile::permissions(m_sourcePath));
    } else {
        removeFileAndJournals(m_targetPath);
    }
    return ok;
}

bool StoreConverter::copyRows(const QString& sourceConnection, const QString& targetConnection,
                              QString* error) {
    QSqlDatabase source = QSqlDatabase::database(sourceConnection, false);
    QSqlDatabase target = QSqlDatabase::database(targetConnection, false);
    // createStatements ends with exactly the indexStatements list, so dropping that many entries
    // leaves only the CREATE TABLE statements; with 2 entities and N index statements, mid(0, 2)
    // is taken.
    const QStringList schema = StoreSchema::createStatements(m_model);
    const QStringList indexes = StoreSchema::indexStatements();
    // Tables first, rows next, indexes last: building an index once is faster than keeping it
    // up to date row by row.
    for (const QString& statement : schema.mid(0, schema.size() - indexes.size())) {
        if (!run(target, statement, error)) {
            return false;
        }
    }
    // Both column lists start with the primary key and follow the model's attribute order, so slot
    // 0 is the key and slot i + 1 is attribute i in the SELECT and the INSERT alike.
    for (const EntityDescription& entity : m_model.entities()) {
        QStringList columns{StoreSchema::primaryKeyColumn()};
        QStringList placeholders{QStringLiteral("?")};
        for (const AttributeDescription& attribute : entity.attributes) {
            columns.append(attribute.name);
            placeholders.append(QStringLiteral("?"));
        }
        const QString columnList = columns.join(QStringLiteral(", "));
        QSqlQuery read(source);
        read.setForwardOnly(true);
        if (!read.exec(QStringLiteral("SELECT ") + columnList + QStringLiteral(" FROM ") + entity.name)) {
            *error = read.lastError().text();
            return false;
        }
        QSqlQuery write(target);
        if (!write.prepare(QStringLiteral("INSERT INTO ") + entity.name + QStringLiteral(" (") + columnList +
                           QStringLiteral(") VALUES (") + placeholders.join(QStringLiteral(", ")) +
                           QLatin1Char(')'))) {
            *error = write.lastError().text();
            return false;
        }
        while (read.next()) {
            write.bindValue(0, read.value(0));
            for (int i = 0; i < entity.attributes.size(); ++i) {
                // A String value with an unpaired surrogate becomes a blob of its code units;
                // other texts stay texts and are stored as UTF-8 by the target. Null values and
                // other types pass through as read.
                const QVariant value = read.value(i + 1);
                // Texts come out of a UTF-16 file exactly as they went in, unpaired surrogates too.
                write.bindValue(i + 1, entity.attributes.at(i).type == AttributeType::String &&
                                               value.isValid() && !value.isNull()
                                           ? StoreSchema::textToStored(value.toString())
                                           : value);
            }
            if (!write.exec()) {
                *error = write.lastError().text();
                return false;
            }
        }
        // next() returns false both at the end and on a read error; only this check tells them
        // apart.
        if (read.lastError().isValid()) {
            *error = read.lastError().text();
            return false;
        }
    }
    // indexStatements also holds the search triggers, so none fired while rows were inserted. The
    // fill below uses the same condition as the triggers, leaving the index with exactly the rows
    // they would have added.
    for (const QString& statement : indexes) {
        if (!run(target, statement, error)) {
            return false;
        }
    }
    // The triggers keep the search index in step from now on; fill it once for the rows copied.
    return run(target,
               QStringLiteral("INSERT INTO ") + StoreSchema::searchTable() +
                   QStringLiteral(" (rowid, folded) SELECT Z_PK, zeraz_fold(stringValue) FROM CClipboardItem "
                                  "WHERE kind IS NOT 4 AND stringValue IS NOT NULL"),
               error);
}
