#pragma once

#include "store/ContextChanges.h"
#include "store/FetchRequest.h"
#include "store/ManagedObject.h"
#include "store/PersistentStoreKeyEntry.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <optional>
#include <vector>

class FetchedResultsController;
class ManagedObjectContext;

enum class ResultsChangeType { Insert, Delete, Move, Update };

// Receives the changes of a results controller's list, in batches.
//
// Indexes are sequential: each reported change applies to the list as the previous change
// left it (oldIndex is the row before this change, newIndex the row after it), so a list
// model can apply them one by one. When a change is reported the controller already
// shows the list after it.
class FetchedResultsControllerDelegate {
public:
    virtual ~FetchedResultsControllerDelegate() = default;
    virtual void controllerWillChangeContent(FetchedResultsController* controller) = 0;
    virtual void controllerDidChangeObject(FetchedResultsController* controller,
                                           const ManagedObjectPtr& object, std::optional<int> oldIndex,
                                           ResultsChangeType type, std::optional<int> newIndex) = 0;
    virtual void controllerDidChangeContent(FetchedResultsController* controller) = 0;
    // Rows read later, in the background, were added after the last `count` rows (outside any
    // batch of changes).
    virtual void controllerDidAppendObjects(FetchedResultsController* controller, int count) {
        Q_UNUSED(controller);
        Q_UNUSED(count);
    }
};

// The live result of a fetch request in one context. After every save or merge in that
// context that touches the request's entity, it places the changed objects by evaluating
// the predicate in memory and reports the changes; it never refetches everything.
//
// The list is one flat array of (sort key, row ID) pairs, 16 bytes a row; objects are loaded
// when asked for, a page at a time. performFetch reads the first rows at once and the rest in
// the background, in slices that keep the event loop responsive; rows that arrive that way are
// reported with controllerDidAppendObjects. A text search that the search index narrows to few
// rows is read whole at once. The request sorts by at most one attribute stored as an integer
// (a date, a number or a truth value).
class FetchedResultsController final : public QObject {
    Q_OBJECT
public:
    FetchedResultsController(FetchRequest request, ManagedObjectContext* context, QObject* parent = nullptr);
    ~FetchedResultsController() override;

    void setDelegate(FetchedResultsControllerDelegate* delegate) { m_delegate = delegate; }
    FetchedResultsControllerDelegate* delegate() const { return m_delegate; }

    const FetchRequest& fetchRequest() const { return m_request; }
    ManagedObjectContext* managedObjectContext() const { return m_context; }

    bool performFetch(QString* error = nullptr);
    int numberOfObjects() const { return static_cast<int>(m_rows.size()); }
    // Null for a row out of range.
    ManagedObjectPtr objectAt(int row) const;
    // Loads every object of the list.
    QList<ManagedObjectPtr> fetchedObjects() const;
    // Row of an object, or none.
    std::optional<int> indexOf(const ManagedObjectPtr& object) const;

    // Whether rows are still being read in the background.
    bool isLoading() const { return m_loading; }
    // Reads the rest of the list now.
    void finishLoading();
    // Bytes the list itself holds (its row array).
    qint64 memoryUsed() const { return static_cast<qint64>(m_rows.capacity() * sizeof(Row)); }

private:
    using Row = PersistentStoreKeyEntry;

    void contextDidChange(const ContextChanges& changes);
    qint64 keyOf(const ManagedObject& object) const;
    bool rowLess(const Row& a, const Row& b) const;
    int lowerBound(const Row& row) const;
    // Whether a row lies in the part of the list already read.
    bool isWithinRead(const Row& row) const;
    // Reads pages until `rowTarget` rows are listed, the list ends, or `scanBudget` rows were
    // looked at; false on a store error.
    bool readMore(int rowTarget, int scanBudget, QString* error);
    void scheduleReading();
    void readInBackground();
    void loadPage(int row) const;
    ManagedObjectPtr cachedObject(qint64 id) const;
    ManagedObjectPtr objectForRemovedRow(int row, const QHash<qint64, ManagedObjectPtr>& changed) const;
    void willMutate(bool& began);
    void report(bool& began, const ManagedObjectPtr& object, std::optional<int> oldIndex,
                ResultsChangeType type, std::optional<int> newIndex);

    FetchRequest m_request;
    QPointer<ManagedObjectContext> m_context;
    FetchedResultsControllerDelegate* m_delegate = nullptr;
    std::vector<Row> m_rows;
    // The last row looked at in the store (rows after it are not read yet) and whether the
    // store has no rows after it.
    std::optional<Row> m_cursor;
    bool m_exhausted = false;
    bool m_loading = false;
    bool m_fetched = false;
    bool m_ascending = false;
    int m_limit = 0; // 0: none
    quint64 m_generation = 0;
    // Objects of the pages asked for lately (a few hundred at most).
    mutable QHash<qint64, ManagedObjectPtr> m_objects;
};
