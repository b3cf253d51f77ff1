#pragma once

#include "store/ContextChanges.h"
#include "store/FetchRequest.h"
#include "store/ManagedObject.h"
#include "store/ObjectModel.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class PersistentStore;

// A scratch pad of objects over the store (main thread only). Each context has its own
// objects (one object per row: an identity map), tracks what was inserted, updated and
// deleted, and writes it all in one transaction on `save`. A failed save leaves every
// change pending for the next one.
//
// Fetches include this context's unsaved changes (inserted objects that match, deleted
// ones left out, updated ones judged by their current values).
//
// Deleting a CClipboardItem that has an `id` deletes its CClipboardLargeData record too.
class ManagedObjectContext final : public QObject {
    Q_OBJECT
public:
    ManagedObjectContext(PersistentStore* store, QString name, QObject* parent = nullptr);
    ~ManagedObjectContext() override;

    QList<ManagedObjectPtr> executeFetchRequest(const FetchRequest& request, QString* error = nullptr);
    // Number of objects a fetch would return (without loading them).
    int countForFetchRequest(const FetchRequest& request, QString* error = nullptr);

    ManagedObjectPtr insertNewObject(const QString& entityName);
    void deleteObject(const ManagedObjectPtr& object);
    // Deletes rows without loading them (a cleanup of many rows); written by the next save like
    // any other deletion. Objects of those rows that this context holds are deleted as usual.
    void deleteObjectsWithIDs(const QString& entityName, const QList<qint64>& objectIDs);

    // The object of that row: the registered one, or loaded from the store; null when the
    // row does not exist (or was deleted in this context).
    ManagedObjectPtr objectWithID(const QString& entityName, qint64 objectID);
    // Several at once, in the order of `objectIDs`; missing rows are left out.
    QList<ManagedObjectPtr> objectsWithIDs(const QString& entityName, const QList<qint64>& objectIDs);

    bool hasChanges() const;
    bool save(QString* error = nullptr);
    // Drops every unsaved change and reloads the changed objects from the store.
    void rollback();

    // Name and the counts of pending changes; never any contents.
    QString description() const;
    QString name() const { return m_name; }

    const ObjectModel& model() const;
    PersistentStore* persistentStore() const { return m_store; }

    void setAutomaticallyMergesChangesFromParent(bool merges) { m_mergesChanges = merges; }
    bool automaticallyMergesChangesFromParent() const { return m_mergesChanges; }

    // Called by the store after another context saved.
    void mergeChangesFromSave(const ContextChanges& changes);

Q_SIGNALS:
    // After this context saved, or merged another context's save.
    void objectsDidChange(const ContextChanges& changes);

private:
    friend class ManagedObject;
    void objectDidChange(ManagedObject* object);

    ManagedObjectPtr makeObject(const EntityDescription& entity, qint64 objectID);
    ManagedObjectPtr registeredObject(const QString& entityName, qint64 objectID) const;
    ManagedObjectPtr objectFromRow(const EntityDescription& entity, qint64 objectID,
                                   const QList<QVariant>& values);
    void refreshObjects(const QString& entityName, const QSet<qint64>& objectIDs);
    void forget(const ManagedObjectPtr& object);
    void registerObject(const ManagedObjectPtr& object);
    QList<ManagedObjectPtr> pendingObjects(const QString& entityName) const;

    PersistentStore* m_store;
    QString m_name;
    bool m_mergesChanges = false;
    qint64 m_nextTemporaryID = -1;
    int m_registrationsSinceSweep = 0;
    // entity name -> object ID -> object. Unchanged objects are held weakly.
    QHash<QString, QHash<qint64, std::weak_ptr<ManagedObject>>> m_registered;
    // Changed objects are held strongly until saved. Keyed by the object's address.
    QHash<ManagedObject*, ManagedObjectPtr> m_inserted;
    QHash<ManagedObject*, ManagedObjectPtr> m_updated;
    QHash<ManagedObject*, ManagedObjectPtr> m_deleted;
    // Rows deleted by ID, never loaded: entity name -> row IDs.
    QHash<QString, QSet<qint64>> m_deletedIDs;
    bool isDeletedByID(const QString& entityName, qint64 objectID) const;
    qsizetype deletedByIDCount() const;
};
