#include "store/FetchedResultsController.h"

#include "store/ManagedObjectContext.h"
#include "store/PersistentStore.h"
#include "store/StoreSchema.h"

#include <algorithm>

namespace {
// Objects are loaded around the requested row, a page at a time.
constexpr int pageSize = 64;
} // namespace

FetchedResultsController::FetchedResultsController(FetchRequest request, ManagedObjectContext* context,
                                                   QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_context(context) {
    if (context) {
        connect(context, &ManagedObjectContext::objectsDidChange, this,
                &FetchedResultsController::contextDidChange);
    }
}

FetchedResultsController::~FetchedResultsController() = default;

bool FetchedResultsController::performFetch(QString* error) {
    m_rows.clear();
    m_keysByID.clear();
    m_mayHaveMore = false;
    if (!m_context) {
        if (error) {
            *error = QStringLiteral("the context is gone");
        }
        return false;
    }
    const EntityDescription* entity = m_context->model().entity(m_request.entityName);
    if (!entity) {
        if (error) {
            *error = QStringLiteral("no entity named ") + m_request.entityName;
        }
        return false;
    }
    if (m_context->hasChanges()) {
        // Unsaved objects have no place in the store's order yet: take the context's view.
        const QList<ManagedObjectPtr> objects = m_context->executeFetchRequest(m_request, error);
        m_rows.reserve(objects.size());
        for (const ManagedObjectPtr& object : objects) {
            const QVariantList keys = sortKeysOf(*object);
            m_rows.push_back(Row{keys, object->objectID(), object});
            m_keysByID.insert(object->objectID(), keys);
        }
    } else {
        const auto rows = m_context->persistentStore()->fetchKeys(m_request, error);
        if (!rows) {
            return false;
        }
        m_rows.reserve(rows->size());
        m_keysByID.reserve(rows->size());
        for (const PersistentStore::KeyRow& row : *rows) {
            m_keysByID.insert(row.id, row.keys);
            m_rows.push_back(Row{row.keys, row.id, nullptr});
        }
    }
    m_mayHaveMore = m_request.fetchLimit && *m_request.fetchLimit > 0 &&
                    static_cast<int>(m_rows.size()) >= *m_request.fetchLimit;
    m_fetched = true;
    return true;
}

ManagedObjectPtr FetchedResultsController::objectAt(int row) const {
    if (row < 0 || row >= numberOfObjects()) {
        return nullptr;
    }
    if (!m_rows[row].object) {
        loadPage(row);
    }
    return m_rows[row].object;
}

void FetchedResultsController::loadPage(int row) const {
    if (!m_context) {
        return;
    }
    const int first = std::max(0, row - pageSize / 4);
    const int last = std::min(numberOfObjects(), first + pageSize);
    QList<qint64> ids;
    for (int i = first; i < last; ++i) {
        if (!m_rows[i].object) {
            ids.append(m_rows[i].id);
        }
    }
    QHash<qint64, ManagedObjectPtr> byID;
    for (const ManagedObjectPtr& object : m_context->objectsWithIDs(m_request.entityName, ids)) {
        byID.insert(object->objectID(), object);
    }
    for (int i = first; i < last; ++i) {
        if (!m_rows[i].object) {
            m_rows[i].object = byID.value(m_rows[i].id);
        }
    }
}

QList<ManagedObjectPtr> FetchedResultsController::fetchedObjects() const {
    QList<ManagedObjectPtr> objects;
    objects.reserve(numberOfObjects());
    for (int i = 0; i < numberOfObjects(); ++i) {
        if (ManagedObjectPtr object = objectAt(i)) {
            objects.append(object);
        }
    }
    return objects;
}

std::optional<int> FetchedResultsController::indexOf(const ManagedObjectPtr& object) const {
    if (!object) {
        return std::nullopt;
    }
    const int row = findRow(object->objectID());
    return row < 0 ? std::nullopt : std::optional<int>(row);
}

QVariantList FetchedResultsController::sortKeysOf(const ManagedObject& object) const {
    QVariantList keys;
    for (const SortDescriptor& sort : m_request.sortDescriptors) {
        const AttributeDescription* attribute = object.entity().attribute(sort.key);
        keys.append(attribute ? StoreSchema::toStored(*attribute, object.value(sort.key)) : QVariant());
    }
    return keys;
}

bool FetchedResultsController::rowLess(const QVariantList& keysA, qint64 idA, const QVariantList& keysB,
                                       qint64 idB) const {
    for (int i = 0; i < m_request.sortDescriptors.size() && i < keysA.size() && i < keysB.size(); ++i) {
        const int order = StoreSchema::compareStored(keysA.at(i), keysB.at(i));
        if (order != 0) {
            return m_request.sortDescriptors.at(i).ascending ? order < 0 : order > 0;
        }
    }
    const bool ascending = m_request.sortDescriptors.isEmpty() || m_request.sortDescriptors.first().ascending;
    return ascending ? idA < idB : idA > idB;
}

int FetchedResultsController::lowerBound(const QVariantList& keys, qint64 id) const {
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), 0, [&](const Row& row, int) {
        return rowLess(row.keys, row.id, keys, id);
    });
    return static_cast<int>(it - m_rows.begin());
}

int FetchedResultsController::findRow(qint64 id) const {
    const auto it = m_keysByID.constFind(id);
    if (it == m_keysByID.constEnd()) {
        return -1;
    }
    const int row = lowerBound(*it, id);
    if (row < numberOfObjects() && m_rows[row].id == id) {
        return row;
    }
    // Keys of equal rank elsewhere (should not happen): fall back to a scan.
    for (int i = 0; i < numberOfObjects(); ++i) {
        if (m_rows[i].id == id) {
            return i;
        }
    }
    return -1;
}

void FetchedResultsController::report(bool& began, const ManagedObjectPtr& object,
                                      std::optional<int> oldIndex, ResultsChangeType type,
                                      std::optional<int> newIndex) {
    willMutate(began);
    if (m_delegate) {
        m_delegate->controllerDidChangeObject(this, object, oldIndex, type, newIndex);
    }
}

void FetchedResultsController::willMutate(bool& began) {
    if (!began) {
        began = true;
        if (m_delegate) {
            m_delegate->controllerWillChangeContent(this);
        }
    }
}

void FetchedResultsController::contextDidChange(const ContextChanges& changes) {
    if (!m_fetched || !m_context || !changes.touches(m_request.entityName)) {
        return;
    }
    const QString& entity = m_request.entityName;
    // 0 means no limit.
    const int limit = m_request.fetchLimit && *m_request.fetchLimit > 0 ? *m_request.fetchLimit : 0;
    bool began = false;

    auto removeRow = [&](int row) {
        // The delegate gets an object for every change, even for rows never shown.
        if (!m_rows[row].object) {
            loadPage(row);
        }
        if (!m_rows[row].object) {
            if (const EntityDescription* description = m_context->model().entity(entity)) {
                auto standIn = std::make_shared<ManagedObject>(*description, nullptr, m_rows[row].id);
                m_rows[row].object = standIn;
            }
        }
        willMutate(began);
        Row removed = std::move(m_rows[row]);
        m_rows.erase(m_rows.begin() + row);
        m_keysByID.remove(removed.id);
        return removed;
    };

    // Deletions first, from the rows as they stand.
    for (const qint64 id : changes.deleted.value(entity)) {
        const int row = findRow(id);
        if (row < 0) {
            continue;
        }
        Row removed = removeRow(row);
        report(began, removed.object, row, ResultsChangeType::Delete, std::nullopt);
    }

    // Inserted and updated objects: judged by the predicate in memory and placed by their keys.
    QList<qint64> changedIDs;
    for (const qint64 id : changes.inserted.value(entity)) {
        changedIDs.append(id);
    }
    for (const qint64 id : changes.updated.value(entity)) {
        changedIDs.append(id);
    }
    std::sort(changedIDs.begin(), changedIDs.end());
    changedIDs.erase(std::unique(changedIDs.begin(), changedIDs.end()), changedIDs.end());
    const QList<ManagedObjectPtr> objects = m_context->objectsWithIDs(entity, changedIDs);
    QHash<qint64, ManagedObjectPtr> byID;
    for (const ManagedObjectPtr& object : objects) {
        byID.insert(object->objectID(), object);
    }
    for (const qint64 id : std::as_const(changedIDs)) {
        const ManagedObjectPtr object = byID.value(id);
        const bool matches = object && !object->isDeleted() && m_request.predicate.evaluate(*object);
        const int oldRow = findRow(id);
        if (oldRow >= 0 && !matches) {
            Row removed = removeRow(oldRow);
            report(began, object ? object : removed.object, oldRow, ResultsChangeType::Delete, std::nullopt);
            continue;
        }
        if (!matches) {
            continue;
        }
        const QVariantList keys = sortKeysOf(*object);
        if (oldRow >= 0) {
            removeRow(oldRow);
            const int newRow = lowerBound(keys, id);
            m_rows.insert(m_rows.begin() + newRow, Row{keys, id, object});
            m_keysByID.insert(id, keys);
            report(began, object, oldRow,
                   newRow == oldRow ? ResultsChangeType::Update : ResultsChangeType::Move, newRow);
            continue;
        }
        const int newRow = lowerBound(keys, id);
        if (limit > 0 && m_mayHaveMore && newRow >= numberOfObjects()) {
            continue; // beyond the end of a full, limited list
        }
        willMutate(began);
        m_rows.insert(m_rows.begin() + newRow, Row{keys, id, object});
        m_keysByID.insert(id, keys);
        report(began, object, std::nullopt, ResultsChangeType::Insert, newRow);
    }

    if (limit > 0) {
        // Keep the list within its limit; refill it from the store when it fell short.
        while (numberOfObjects() > limit) {
            const int last = numberOfObjects() - 1;
            Row removed = removeRow(last);
            m_mayHaveMore = true;
            report(began, removed.object, last, ResultsChangeType::Delete, std::nullopt);
        }
        if (m_mayHaveMore && numberOfObjects() < limit) {
            if (const auto rows = m_context->persistentStore()->fetchKeys(m_request, nullptr)) {
                m_mayHaveMore = static_cast<int>(rows->size()) >= limit;
                for (const PersistentStore::KeyRow& row : *rows) {
                    if (m_keysByID.contains(row.id) || numberOfObjects() >= limit) {
                        continue;
                    }
                    const int newRow = lowerBound(row.keys, row.id);
                    willMutate(began);
                    m_rows.insert(m_rows.begin() + newRow, Row{row.keys, row.id, nullptr});
                    m_keysByID.insert(row.id, row.keys);
                    report(began, objectAt(newRow), std::nullopt, ResultsChangeType::Insert, newRow);
                }
            }
        }
    }

    if (began && m_delegate) {
        m_delegate->controllerDidChangeContent(this);
    }
}
