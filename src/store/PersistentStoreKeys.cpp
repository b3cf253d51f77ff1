// The two ways a list reads its rows' places (sort key and row ID) from the file: page by page
// along the list's order, or all at once through the search index.
#include "store/PersistentStore.h"

#include "store/StoreSchema.h"
#include "store/Utils.h"

#include <QSqlError>

#include <algorithm>
#include <cmath>

namespace {
const AttributeDescription* sortAttribute(const EntityDescription& entity, const FetchRequest& request) {
    return request.sortDescriptors.isEmpty() ? nullptr
                                             : entity.attribute(request.sortDescriptors.first().key);
}

bool isAscending(const FetchRequest& request) {
    return request.sortDescriptors.isEmpty() || request.sortDescriptors.first().ascending;
}

// The stored form of the sort key as SQL: the column, or a constant without a sort.
QString keyColumn(const AttributeDescription* attribute) {
    return attribute ? attribute->name : QStringLiteral("0");
}

QString orderClause(const AttributeDescription* attribute, bool ascending) {
    const QString direction = ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    QString order = QStringLiteral(" ORDER BY ");
    if (attribute) {
        order += attribute->name + direction + QStringLiteral(", ");
    }
    return order + StoreSchema::primaryKeyColumn() + direction;
}

// Up to eight trigrams spread over the folded needle, as an FTS5 query that asks for all of
// them; empty when the needle has fewer than three characters. Any set of its trigrams finds
// every row that contains the needle; the rows found are then checked against the needle.
QString trigramQuery(const QString& foldedNeedle) {
    const QList<uint> points = foldedNeedle.toUcs4();
    QStringList trigrams;
    for (qsizetype i = 0; i + 3 <= points.size(); ++i) {
        if (points.at(i) == 0 || points.at(i + 1) == 0 || points.at(i + 2) == 0) {
            continue;
        }
        const QString trigram =
            QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + i), 3);
        if (!trigrams.contains(trigram)) {
            trigrams.append(trigram);
        }
    }
    constexpr qsizetype maximumTerms = 8;
    QStringList chosen;
    for (qsizetype i = 0; i < std::min(maximumTerms, trigrams.size()); ++i) {
        const qsizetype index =
            trigrams.size() <= maximumTerms ? i : i * (trigrams.size() - 1) / (maximumTerms - 1);
        QString term = trigrams.at(index);
        term.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        chosen.append(QLatin1Char('"') + term + QLatin1Char('"'));
    }
    return chosen.join(QStringLiteral(" AND "));
}
} // namespace

bool PersistentStore::supportsKeyPages(const ObjectModel& model, const FetchRequest& request) {
    const EntityDescription* entity = model.entity(request.entityName);
    if (!entity || request.sortDescriptors.size() > 1) {
        return false;
    }
    if (request.sortDescriptors.isEmpty()) {
        return true;
    }
    const AttributeDescription* attribute = sortAttribute(*entity, request);
    return attribute &&
           (attribute->type == AttributeType::Date || attribute->type == AttributeType::Integer ||
            attribute->type == AttributeType::Boolean);
}

std::optional<PersistentStore::KeyPage> PersistentStore::fetchKeyPage(const FetchRequest& request,
                                                                      const std::optional<KeyEntry>& after,
                                                                      int scanLimit, QString* error) {
    const EntityDescription* entity = m_model.entity(request.entityName);
    if (!entity || !supportsKeyPages(m_model, request)) {
        if (error) {
            *error = QStringLiteral("a list needs one sort key stored as an integer");
        }
        return std::nullopt;
    }
    const AttributeDescription* sort = sortAttribute(*entity, request);
    const bool ascending = isAscending(request);
    // Cheap conditions go into WHERE, where an index can serve them; a text search is judged
    // for each row looked at and comes back as a flag, so that a page ends after `scanLimit`
    // rows however few of them match.
    QList<Predicate> cheap;
    QList<Predicate> costly;
    for (const Predicate& term : request.predicate.conjuncts()) {
        (term.hasTextSearch() ? costly : cheap).append(term);
    }
    QVariantList bindings;
    QString sql =
        QStringLiteral("SELECT ") + StoreSchema::primaryKeyColumn() + QStringLiteral(", ") + keyColumn(sort);
    if (!costly.isEmpty()) {
        sql += QStringLiteral(", ");
        if (!Predicate::andAll(costly).toSql(*entity, sql, bindings, error)) {
            return std::nullopt;
        }
    }
    sql += QStringLiteral(" FROM ") + entity->name + QStringLiteral(" WHERE ");
    if (!Predicate::andAll(cheap).toSql(*entity, sql, bindings, error)) {
        return std::nullopt;
    }
    if (after) {
        const QString comparison = ascending ? QStringLiteral(" > ") : QStringLiteral(" < ");
        if (sort) {
            sql += QStringLiteral(" AND (") + sort->name + QStringLiteral(", ") +
                   StoreSchema::primaryKeyColumn() + QStringLiteral(")") + comparison +
                   QStringLiteral("(?, ?)");
            bindings.append(after->key);
        } else {
            sql +=
                QStringLiteral(" AND ") + StoreSchema::primaryKeyColumn() + comparison + QStringLiteral("?");
        }
        bindings.append(after->id);
    }
    sql += orderClause(sort, ascending) + QStringLiteral(" LIMIT ?");
    bindings.append(static_cast<qint64>(std::max(1, scanLimit)));

    QSqlQuery* query = cachedQuery(sql, error);
    if (!query) {
        return std::nullopt;
    }
    for (int i = 0; i < bindings.size(); ++i) {
        query->bindValue(i, bindings.at(i));
    }
    if (!query->exec()) {
        if (error) {
            *error = query->lastError().text();
        }
        query->finish();
        return std::nullopt;
    }
    KeyPage page;
    int looked = 0;
    while (query->next()) {
        ++looked;
        const KeyEntry entry{query->value(1).toLongLong(), query->value(0).toLongLong()};
        page.last = entry;
        if (costly.isEmpty() || query->value(2).toLongLong() != 0) {
            page.rows.push_back(entry);
        }
    }
    query->finish();
    page.exhausted = looked < std::max(1, scanLimit);
    return page;
}

std::optional<std::vector<PersistentStore::KeyEntry>>
PersistentStore::fetchAllKeys(const FetchRequest& request, std::optional<KeyEntry> after, QString* error) {
    constexpr int pageSize = 65536;
    std::vector<KeyEntry> rows;
    for (;;) {
        const auto page = fetchKeyPage(request, after, pageSize, error);
        if (!page) {
            return std::nullopt;
        }
        rows.insert(rows.end(), page->rows.begin(), page->rows.end());
        if (page->exhausted || !page->last) {
            return rows;
        }
        after = page->last;
    }
}

std::optional<std::vector<PersistentStore::KeyEntry>>
PersistentStore::fetchKeysThroughSearchIndex(const FetchRequest& request, int maxCandidates, QString* error) {
    const EntityDescription* entity = m_model.entity(request.entityName);
    if (!entity || !supportsKeyPages(m_model, request)) {
        return std::nullopt;
    }
    QString match;
    for (const Predicate& term : request.predicate.conjuncts()) {
        const auto search = term.textSearch();
        if (search && StoreSchema::hasSearchIndex(*entity, search->first)) {
            match = trigramQuery(Utils::foldCaseAndDiacritics(search->second));
            break;
        }
    }
    if (match.isEmpty()) {
        return std::nullopt;
    }
    if (maxCandidates <= 0) {
        // Reading a candidate costs about as much as looking at a row of the list, and the list
        // fills a screen after 20 matches: the index pays while the candidates are fewer than
        // about the square root of 4 x the rows (2,000 at a million rows).
        QSqlQuery* rows = cachedQuery(QStringLiteral("SELECT max(Z_PK) FROM ") + entity->name, error);
        if (!rows || !rows->exec() || !rows->next()) {
            return std::nullopt;
        }
        const double estimate = rows->value(0).toDouble();
        rows->finish();
        maxCandidates = static_cast<int>(std::clamp(std::sqrt(4.0 * estimate), 256.0, 5000.0));
    }
    const QString fts = StoreSchema::searchTable();
    const QString candidates = QStringLiteral("SELECT rowid FROM ") + fts + QStringLiteral(" WHERE ") + fts +
                               QStringLiteral(" MATCH ?");
    QSqlQuery* probe = cachedQuery(
        QStringLiteral("SELECT count(*) FROM (") + candidates + QStringLiteral(" LIMIT ?)"), error);
    if (!probe) {
        return std::nullopt;
    }
    probe->bindValue(0, match);
    probe->bindValue(1, static_cast<qint64>(maxCandidates) + 1);
    if (!probe->exec() || !probe->next()) {
        if (error) {
            *error = probe->lastError().text();
        }
        probe->finish();
        return std::nullopt;
    }
    const qint64 found = probe->value(0).toLongLong();
    probe->finish();
    if (found > maxCandidates) {
        return std::nullopt;
    }

    // The index's candidates, and the protected entries (never in the index), each checked
    // against the whole condition.
    const AttributeDescription* sort = sortAttribute(*entity, request);
    QString where;
    QVariantList whereBindings;
    if (!request.predicate.toSql(*entity, where, whereBindings, error)) {
        return std::nullopt;
    }
    const QString select = QStringLiteral("SELECT ") + StoreSchema::primaryKeyColumn() +
                           QStringLiteral(", ") + keyColumn(sort) + QStringLiteral(" AS zkey FROM ") +
                           entity->name + QStringLiteral(" WHERE ");
    const QString sql = select + StoreSchema::primaryKeyColumn() + QStringLiteral(" IN (") + candidates +
                        QStringLiteral(") AND ") + where + QStringLiteral(" UNION ALL ") + select +
                        QStringLiteral("kind = ") + QString::number(StoreSchema::protectedKind) +
                        QStringLiteral(" AND ") + where;
    QSqlQuery* query = cachedQuery(sql, error);
    if (!query) {
        return std::nullopt;
    }
    int position = 0;
    query->bindValue(position++, match);
    for (const QVariant& value : std::as_const(whereBindings)) {
        query->bindValue(position++, value);
    }
    for (const QVariant& value : std::as_const(whereBindings)) {
        query->bindValue(position++, value);
    }
    if (!query->exec()) {
        if (error) {
            *error = query->lastError().text();
        }
        query->finish();
        return std::nullopt;
    }
    std::vector<KeyEntry> rows;
    while (query->next()) {
        rows.push_back(KeyEntry{query->value(1).toLongLong(), query->value(0).toLongLong()});
    }
    query->finish();
    const bool ascending = isAscending(request);
    std::sort(rows.begin(), rows.end(), [ascending](const KeyEntry& a, const KeyEntry& b) {
        if (a.key != b.key) {
            return ascending ? a.key < b.key : a.key > b.key;
        }
        return ascending ? a.id < b.id : a.id > b.id;
    });
    return rows;
}
