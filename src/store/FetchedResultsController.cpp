#include "store/FetchedResultsController.h"

#include "store/ManagedObjectContext.h"
#include "store/PersistentStore.h"
#include "store/StoreSchema.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {
// Objects are loaded around the requested row, a page at a time, and a few pages are kept.
constexpr int pageSize = 64;
constexpr int cachedObjectLimit = 512;
// performFetch returns once this many rows are listed (more than a popup shows), or once it
// looked at this many rows for a search that matches few of them.
constexpr int firstRows = 256;
// A search judges every row it looks at: it returns once it has a screen and a half.
constexpr int firstSearchRows = 32;
constexpr int firstScanBudget = 4000;
// Rows looked at per store query while reading on, and the time one background slice may take.
constexpr int readingPageSize = 8192;
constexpr qint64 backgroundSliceMs = 8;
// A search whose text the index narrows to few rows is read whole at once (the store chooses
// how few from the size of the history).
constexpr int maximumSearchCandidates = 0;
// Batches with more changed rows than this are applied in one pass over the list.
constexpr qsizetype bulkChangeThreshold = 256;

// Unsaved objects (negative IDs) sort as newer than every saved one.
qint64 orderID(qint64 id) {
    return id < 0 ? std::numeric_limits<qint64>::max() + id : id;
}
} // namespace

FetchedResultsController::FetchedResultsController(FetchRequest request, ManagedObjectContext* context,
                                                   QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_context(context) {
    m_ascending = m_request.sortDescriptors.isEmpty() || m_request.sortDescriptors.first().ascending;
    m_limit = m_request.fetchLimit && *m_request.fetchLimit > 0 ? *m_request.fetchLimit : 0;
    if (context) {
        connect(context, &ManagedObjectContext::objectsDidChange, this,
                &FetchedResultsController::contextDidChange);
    }
}

FetchedResultsController::~FetchedResultsController() = default;

bool FetchedResultsController::performFetch(QString* error) {
    m_rows = {};
    m_objects.clear();
    m_cursor.reset();
    m_exhausted = false;
    m_loading = false;
    m_fetched = false;
    ++m_generation;
    auto fail = [error](const QString& text) {
        if (error) {
            *error = text;
        }
        return false;
    };
    if (!m_context) {
        return fail(QStringLiteral("the context is gone"));
    }
    if (!m_context->model().entity(m_request.entityName)) {
        return fail(QStringLiteral("no entity named ") + m_request.entityName);
    }
    if (!PersistentStore::supportsKeyPages(m_context->model(), m_request)) {
        return fail(QStringLiteral("a list needs one sort key stored as an integer"));
    }
    if (m_context->hasChanges()) {
        // Unsaved objects have no place in the store's order yet: take the context's view.
        QString failure;
        const QList<ManagedObjectPtr> objects = m_context->executeFetchRequest(m_request, &failure);
        if (!failure.isEmpty()) {
            return fail(failure);
        }
        m_rows.reserve(objects.size());
        for (const ManagedObjectPtr& object : objects) {
            m_rows.push_back(Row{keyOf(*object), object->objectID()});
            m_objects.insert(object->objectID(), object);
        }
        m_exhausted = m_limit == 0 || numberOfObjects() < m_limit;
        if (!m_rows.empty()) {
            m_cursor = m_rows.back();
        }
        m_fetched = true;
        return true;
    }
    PersistentStore* store = m_context->persistentStore();
    if (m_request.predicate.hasTextSearch()) {
        QString failure;
        auto all = store->fetchKeysThroughSearchIndex(m_request, maximumSearchCandidates, &failure);
        if (!failure.isEmpty()) {
            return fail(failure);
        }
        if (all) {
            m_rows = std::move(*all);
            m_exhausted = true;
            if (m_limit > 0 && numberOfObjects() > m_limit) {
                m_rows.resize(m_limit);
                m_exhausted = false;
            }
            if (!m_rows.empty()) {
                m_cursor = m_rows.back();
            }
            m_fetched = true;
            return true;
        }
    }
    if (!readMore(m_request.predicate.hasTextSearch() ? firstSearchRows : firstRows, firstScanBudget,
                  error)) {
        return false;
    }
    m_fetched = true;
    scheduleReading();
    return true;
}

bool FetchedResultsController::readMore(int rowTarget, int scanBudget, QString* error) {
    if (!m_context) {
        return false;
    }
    PersistentStore* store = m_context->persistentStore();
    int looked = 0;
    // Small pages first (a search for a frequent text fills the screen from its first rows),
    // larger ones while more is needed.
    const qint64 wanted = std::min<qint64>(rowTarget, m_limit > 0 ? m_limit : rowTarget) - numberOfObjects();
    int nextPage = static_cast<int>(std::clamp<qint64>(4 * wanted, 64, readingPageSize));
    while (!m_exhausted && (m_limit == 0 || numberOfObjects() < m_limit) && numberOfObjects() < rowTarget &&
           looked < scanBudget) {
        const int pageLimit = std::min(nextPage, scanBudget - looked);
        nextPage = std::min(readingPageSize, nextPage * 2);
        const auto page = store->fetchKeyPage(m_request, m_cursor, pageLimit, error);
        if (!page) {
            return false;
        }
        looked += pageLimit;
        for (const Row& row : page->rows) {
            if (m_limit > 0 && numberOfObjects() >= m_limit) {
                // Full: the rows after the last one listed have not been read.
                m_cursor = m_rows.back();
                return true;
            }
            m_rows.push_back(row);
        }
        m_cursor = page->last ? page->last : m_cursor;
        m_exhausted = page->exhausted;
    }
    return true;
}

void FetchedResultsController::scheduleReading() {
    m_loading = !m_exhausted && (m_limit == 0 || numberOfObjects() < m_limit);
    if (!m_loading) {
        m_rows.shrink_to_fit();
        return;
    }
    const quint64 generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation) {
            readInBackground();
        }
    });
}

void FetchedResultsController::readInBackground() {
    const int before = numberOfObjects();
    QElapsedTimer slice;
    slice.start();
    bool ok = true;
    while (ok && !m_exhausted && (m_limit == 0 || numberOfObjects() < m_limit) &&
           slice.elapsed() < backgroundSliceMs) {
        ok = readMore(std::numeric_limits<int>::max(), readingPageSize, nullptr);
    }
    if (!ok) {
        m_exhausted = true; // a store error ends the reading; the rows read so far stay
    }
    const int appended = numberOfObjects() - before;
    scheduleReading();
    if (appended > 0 && m_delegate) {
        m_delegate->controllerDidAppendObjects(this, appended);
    }
}

void FetchedResultsController::finishLoading() {
    if (!m_fetched) {
        return;
    }
    const int before = numberOfObjects();
    while (!m_exhausted && (m_limit == 0 || numberOfObjects() < m_limit)) {
        if (!readMore(std::numeric_limits<int>::max(), 65536, nullptr)) {
            m_exhausted = true;
        }
    }
    ++m_generation; // drops a pending background slice
    scheduleReading();
    const int appended = numberOfObjects() - before;
    if (appended > 0 && m_delegate) {
        m_delegate->controllerDidAppendObjects(this, appended);
    }
}

ManagedObjectPtr FetchedResultsController::cachedObject(qint64 id) const {
    return m_objects.value(id);
}

ManagedObjectPtr FetchedResultsController::objectAt(int row) const {
    if (row < 0 || row >= numberOfObjects()) {
        return nullptr;
    }
    const qint64 id = m_rows[row].id;
    if (ManagedObjectPtr object = cachedObject(id)) {
        return object;
    }
    loadPage(row);
    return cachedObject(id);
}

void FetchedResultsController::loadPage(int row) const {
    if (!m_context) {
        return;
    }
    const int first = std::max(0, row - pageSize / 4);
    const int last = std::min(numberOfObjects(), first + pageSize);
    QList<qint64> ids;
    for (int i = first; i < last; ++i) {
        if (!m_objects.contains(m_rows[i].id)) {
            ids.append(m_rows[i].id);
        }
    }
    if (m_objects.size() + ids.size() > cachedObjectLimit) {
        m_objects.clear();
    }
    for (const ManagedObjectPtr& object : m_context->objectsWithIDs(m_request.entityName, ids)) {
        m_objects.insert(object->objectID(), object);
    }
}

ManagedObjectPtr
FetchedResultsController::objectForRemovedRow(int row, const QHash<qint64, ManagedObjectPtr>& changed) const {
    // The delegate gets an object for every change, even for rows never shown; a row that is
    // gone from the store gets a stand-in with its ID.
    const qint64 id = m_rows[row].id;
    if (ManagedObjectPtr object = changed.value(id)) {
        return object;
    }
    if (ManagedObjectPtr object = cachedObject(id)) {
        return object;
    }
    if (m_context) {
        if (const EntityDescription* description = m_context->model().entity(m_request.entityName)) {
            return std::make_shared<ManagedObject>(*description, nullptr, id);
        }
    }
    return nullptr;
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
    const qint64 id = object->objectID();
    const auto it = std::find_if(m_rows.begin(), m_rows.end(), [id](const Row& row) { return row.id == id; });
    return it == m_rows.end() ? std::nullopt : std::optional<int>(static_cast<int>(it - m_rows.begin()));
}

qint64 FetchedResultsController::keyOf(const ManagedObject& object) const {
    if (m_request.sortDescriptors.isEmpty()) {
        return 0;
    }
    const QString& key = m_request.sortDescriptors.first().key;
    const AttributeDescription* attribute = object.entity().attribute(key);
    const QVariant stored = attribute ? StoreSchema::toStored(*attribute, object.value(key)) : QVariant();
    return stored.isValid() ? stored.toLongLong() : std::numeric_limits<qint64>::min();
}

bool FetchedResultsController::rowLess(const Row& a, const Row& b) const {
    if (a.key != b.key) {
        return m_ascending ? a.key < b.key : a.key > b.key;
    }
    return m_ascending ? orderID(a.id) < orderID(b.id) : orderID(a.id) > orderID(b.id);
}

int FetchedResultsController::lowerBound(const Row& row) const {
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), row,
                                     [this](const Row& a, const Row& b) { return rowLess(a, b); });
    return static_cast<int>(it - m_rows.begin());
}

bool FetchedResultsController::isWithinRead(const Row& row) const {
    if (m_exhausted) {
        return true;
    }
    return m_cursor && !rowLess(*m_cursor, row);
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
    bool began = false;

    const QSet<qint64> deleted = changes.deleted.value(entity);
    QList<qint64> changedIDs;
    for (const qint64 id : changes.inserted.value(entity)) {
        changedIDs.append(id);
    }
    for (const qint64 id : changes.updated.value(entity)) {
        changedIDs.append(id);
    }
    std::sort(changedIDs.begin(), changedIDs.end());
    changedIDs.erase(std::unique(changedIDs.begin(), changedIDs.end()), changedIDs.end());

    // Where each changed row stands now, from one pass over the list.
    QSet<qint64> touched(deleted);
    for (const qint64 id : std::as_const(changedIDs)) {
        touched.insert(id);
    }
    QHash<qint64, int> positions;
    for (int i = 0; i < numberOfObjects() && positions.size() < touched.size(); ++i) {
        if (touched.contains(m_rows[i].id)) {
            positions.insert(m_rows[i].id, i);
        }
    }

    const QList<ManagedObjectPtr> objects = m_context->objectsWithIDs(entity, changedIDs);
    QHash<qint64, ManagedObjectPtr> byID;
    for (const ManagedObjectPtr& object : objects) {
        byID.insert(object->objectID(), object);
    }
    auto matches = [this](const ManagedObjectPtr& object) {
        return object && !object->isDeleted() && m_request.predicate.evaluate(*object);
    };

    if (touched.size() > bulkChangeThreshold) {
        // A large batch (a cleanup, a sync): the list takes every change in two passes (the
        // changed rows leave, the matching ones are merged back in), then reports the removals
        // from the bottom up and the insertions from the top down, so that each reported index
        // is right for the list as the previous report left it. (Here the list already shows
        // the whole batch when the first change is reported.)
        QList<int> removedRows = positions.values();
        std::sort(removedRows.begin(), removedRows.end());
        QList<ManagedObjectPtr> removedObjects;
        removedObjects.reserve(removedRows.size());
        for (const int row : std::as_const(removedRows)) {
            removedObjects.append(objectForRemovedRow(row, byID));
        }
        std::vector<Row> kept;
        kept.reserve(m_rows.size() - removedRows.size());
        for (const Row& row : m_rows) {
            if (!positions.contains(row.id)) {
                kept.push_back(row);
            } else {
                m_objects.remove(row.id);
            }
        }
        std::vector<Row> added;
        for (const qint64 id : std::as_const(changedIDs)) {
            const ManagedObjectPtr object = byID.value(id);
            if (matches(object)) {
                const Row row{keyOf(*object), id};
                if (isWithinRead(row)) {
                    added.push_back(row);
                }
            }
        }
        std::sort(added.begin(), added.end(), [this](const Row& a, const Row& b) { return rowLess(a, b); });
        std::vector<Row> merged;
        merged.reserve(kept.size() + added.size());
        QList<int> addedRows;
        auto keptIt = kept.begin();
        for (const Row& row : added) {
            while (keptIt != kept.end() && rowLess(*keptIt, row)) {
                merged.push_back(*keptIt++);
            }
            addedRows.append(static_cast<int>(merged.size()));
            merged.push_back(row);
        }
        merged.insert(merged.end(), keptIt, kept.end());
        m_rows = std::move(merged);
        for (qsizetype i = removedRows.size() - 1; i >= 0; --i) {
            report(began, removedObjects.at(i), removedRows.at(i), ResultsChangeType::Delete, std::nullopt);
        }
        for (const int row : std::as_const(addedRows)) {
            const ManagedObjectPtr object = byID.value(m_rows[row].id);
            report(began, object, std::nullopt, ResultsChangeType::Insert, row);
        }
    } else {
        auto removeAt = [&](int row) {
            const ManagedObjectPtr object = objectForRemovedRow(row, byID);
            willMutate(began);
            const qint64 id = m_rows[row].id;
            m_rows.erase(m_rows.begin() + row);
            m_objects.remove(id);
            positions.remove(id);
            for (int& position : positions) {
                position -= position > row ? 1 : 0;
            }
            return object;
        };
        auto insertAt = [&](const Row& row, const ManagedObjectPtr& object) {
            const int index = lowerBound(row);
            willMutate(began);
            m_rows.insert(m_rows.begin() + index, row);
            for (int& position : positions) {
                position += position >= index ? 1 : 0;
            }
            positions.insert(row.id, index);
            m_objects.insert(row.id, object);
            return index;
        };
        // Deletions first, from the rows as they stand.
        for (const qint64 id : deleted) {
            const int row = positions.value(id, -1);
            if (row >= 0) {
                report(began, removeAt(row), row, ResultsChangeType::Delete, std::nullopt);
            }
        }
        // Inserted and updated objects: judged by the predicate in memory and placed by their keys.
        for (const qint64 id : std::as_const(changedIDs)) {
            const ManagedObjectPtr object = byID.value(id);
            const int oldRow = positions.value(id, -1);
            if (!matches(object)) {
                if (oldRow >= 0) {
                    const ManagedObjectPtr removed = removeAt(oldRow);
                    report(began, object ? object : removed, oldRow, ResultsChangeType::Delete, std::nullopt);
                }
                continue;
            }
            const Row row{keyOf(*object), id};
            if (oldRow >= 0) {
                removeAt(oldRow);
                if (!isWithinRead(row)) {
                    // Moved past the rows read so far: it comes back when the reading gets there.
                    report(began, object, oldRow, ResultsChangeType::Delete, std::nullopt);
                    continue;
                }
                const int newRow = insertAt(row, object);
                report(began, object, oldRow,
                       newRow == oldRow ? ResultsChangeType::Update : ResultsChangeType::Move, newRow);
            } else if (isWithinRead(row)) {
                const int newRow = insertAt(row, object);
                report(began, object, std::nullopt, ResultsChangeType::Insert, newRow);
            }
        }
    }

    if (m_limit > 0) {
        // Keep the list within its limit; refill it from the store when it fell short.
        while (numberOfObjects() > m_limit) {
            const int last = numberOfObjects() - 1;
            const ManagedObjectPtr removed = objectForRemovedRow(last, {});
            m_objects.remove(m_rows[last].id);
            m_rows.pop_back();
            m_cursor = m_rows.back();
            m_exhausted = false;
            report(began, removed, last, ResultsChangeType::Delete, std::nullopt);
        }
        if (!m_exhausted && !m_loading && numberOfObjects() < m_limit) {
            const int before = numberOfObjects();
            if (readMore(m_limit, firstScanBudget, nullptr)) {
                for (int row = before; row < numberOfObjects(); ++row) {
                    report(began, objectAt(row), std::nullopt, ResultsChangeType::Insert, row);
                }
            }
            scheduleReading();
        }
    }

    if (began && m_delegate) {
        m_delegate->controllerDidChangeContent(this);
    }
}
