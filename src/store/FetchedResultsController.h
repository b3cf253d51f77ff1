#pragma once

#include "store/ContextChanges.h"
#include "store/FetchRequest.h"
#include "store/ManagedObject.h"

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
};

// The live result of a fetch request in one context. After every save or merge in that
// context that touches the request's entity, it places the changed objects by evaluating
// the predicate in memory and reports the changes; it never refetches everything.
//
// The list keeps row IDs and sort keys only; objects are loaded when asked for, a page
// at a time, so a list of 100,000 rows opens fast.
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

private:
    struct Row {
        QVariantList keys;
        qint64 id;
        mutable ManagedObjectPtr object;
    };

    void contextDidChange(const ContextChanges& changes);
    QVariantList sortKeysOf(const ManagedObject& object) const;
    bool rowLess(const QVariantList& keysA, qint64 idA, const QVariantList& keysB, qint64 idB) const;
    int lowerBound(const QVariantList& keys, qint64 id) const;
    int findRow(qint64 id) const;
    void loadPage(int row) const;
    void willMutate(bool& began);
    void report(bool& began, const ManagedObjectPtr& object, std::optional<int> oldIndex,
                ResultsChangeType type, std::optional<int> newIndex);

    FetchRequest m_request;
    QPointer<ManagedObjectContext> m_context;
    FetchedResultsControllerDelegate* m_delegate = nullptr;
    std::vector<Row> m_rows;
    QHash<qint64, QVariantList> m_keysByID;
    // With a fetch limit: whether the store may hold more matches than the list shows.
    bool m_mayHaveMore = false;
    bool m_fetched = false;
};
