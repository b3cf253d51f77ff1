/*
 * Tracks the objects of one context. A map of weak pointers, keyed by entity and row ID, gives
 * each stored object a single instance. Strong sets hold the objects inserted, updated and deleted
 * here, and m_deletedIDs holds rows deleted by ID without being loaded. Fetches merge the store's
 * rows with these unsaved changes. save writes all pending changes in one transaction, and only
 * after the commit moves new objects to their real IDs, clears the pending state and reports one
 * ContextChanges, first through objectsDidChange and then to the store. mergeChangesFromSave
 * applies another save's changes to the objects registered here.
 */
#include "store/ManagedObjectContext.h"

#include "store/CClipboardItem.h"
#include "store/CClipboardLargeData.h"
#include "store/PersistentStore.h"
#include "store/StoreSchema.h"
#include "store/TransactionGuard.h"

#include <algorithm>
#include <limits>

namespace {
// Unsaved objects sort as newer than every saved one.
qint64 orderID(const ManagedObject& object) {
    // A saved ID is used as it stands. Temporary IDs map just below the largest qint64: -1 becomes
    // max-1 and -2 becomes max-2. So every unsaved object sorts above every saved one.
    const qint64 id = object.objectID();
    return id < 0 ? std::numeric_limits<qint64>::max() + id : id;
}

bool lessBySortDescriptors(const EntityDescription& entity, const QList<SortDescriptor>& sorts,
                           const ManagedObject& a, const ManagedObject& b) {
    // Descriptors whose key names no attribute are skipped. Values are compared in their stored
    // form. When all descriptors tie, orderID decides, in the direction of the first descriptor,
    // or ascending when there is none.
    for (const SortDescriptor& sort : sorts) {
        const AttributeDescription* attribute = entity.attribute(sort.key);
        if (!attribute) {
            continue;
        }
        const int order = StoreSchema::compareStored(StoreSchema::toStored(*attribute, a.value(sort.key)),
                                                     StoreSchema::toStored(*attribute, b.value(sort.key)));
        if (order != 0) {
            return sort.ascending ? order < 0 : order > 0;
        }
    }
    const bool ascending = sorts.isEmpty() || sorts.first().ascending;
    return ascending ? orderID(a) < orderID(b) : orderID(a) > orderID(b);
}
} // namespace

ManagedObjectContext::ManagedObjectContext(PersistentStore* store, QString name, QObject* parent)
    : QObject(parent), m_store(store), m_name(std::move(name)) {
    // The context registers with the store here and unregisters in the destructor.
    m_store->registerContext(this);
}

ManagedObjectContext::~ManagedObjectContext() {
    m_store->unregisterContext(this);
    // Objects that outlive their context no longer report changes to it.
    for (const auto& byID : std::as_const(m_registered)) {
        for (const std::weak_ptr<ManagedObject>& weak : byID) {
            if (ManagedObjectPtr object = weak.lock()) {
                object->detach();
            }
        }
    }
    for (const ManagedObjectPtr& object : std::as_const(m_deleted)) {
        object->detach();
    }
}

const ObjectModel& ManagedObjectContext::model() const {
    return m_store->model();
}

ManagedObjectPtr ManagedObjectContext::makeObject(const EntityDescription& entity, qint64 objectID) {
    // The entity name selects a subclass, and every other entity gets a plain ManagedObject. Each
    // object is owned by a shared_ptr, which objectDidChange relies on for shared_from_this.
    if (entity.name == CClipboardItem::entityName()) {
        return std::make_shared<CClipboardItem>(entity, this, objectID);
    }
    if (entity.name == CClipboardLargeData::entityName()) {
        return std::make_shared<CClipboardLargeData>(entity, this, objectID);
    }
    return std::make_shared<ManagedObject>(entity, this, objectID);
}

ManagedObjectPtr ManagedObjectContext::registeredObject(const QString& entityName, qint64 objectID) const {
    const auto entityIt = m_registered.constFind(entityName);
    if (entityIt == m_registered.constEnd()) {
        return nullptr;
    }
    const auto it = entityIt->constFind(objectID);
    // Returns null when the ID was never registered or the object has expired.
    return it == entityIt->constEnd() ? nullptr : it->lock();
}

ManagedObjectPtr ManagedObjectContext::objectFromRow(const EntityDescription& entity, qint64 objectID,
                                                     const QList<QVariant>& values) {
    if (ManagedObjectPtr existing = registeredObject(entity.name, objectID)) {
        // Refresh from the store, keeping what this context changed and has not saved.
        const quint64 changed = existing->changedMask();
        for (int i = 0; i < values.size(); ++i) {
            if ((changed & (quint64(1) << i)) == 0) {
                existing->setPrimitiveValueAt(i, values.at(i));
            }
        }
        return existing;
    }
    ManagedObjectPtr object = makeObject(entity, objectID);
    // A new object takes the row's values without setting any change bits, so it starts with no
    // changes.
    for (int i = 0; i < values.size(); ++i) {
        object->setPrimitiveValueAt(i, values.at(i));
    }
    registerObject(object);
    return object;
}

void ManagedObjectContext::registerObject(const ManagedObjectPtr& object) {
    // Registering an ID again replaces the earlier entry for it.
    m_registered[object->entityName()].insert(object->objectID(), object);
    // Objects nobody holds any more leave empty entries behind; sweep them now and then
    // so that reading a long history does not grow the map for good.
    if (++m_registrationsSinceSweep < 4096) {
        return;
    }
    m_registrationsSinceSweep = 0;
    for (auto& byID : m_registered) {
        byID.removeIf([](const auto& entry) { return entry.value().expired(); });
    }
}

void ManagedObjectContext::forget(const ManagedObjectPtr& object) {
    // Removes only the registry entry; the pending sets are left unchanged.
    auto it = m_registered.find(object->entityName());
    if (it != m_registered.end()) {
        it->remove(object->objectID());
    }
}

QList<ManagedObjectPtr> ManagedObjectContext::pendingObjects(const QString& entityName) const {
    // Inserted objects come first, then updated ones. Deleted objects are not included.
    QList<ManagedObjectPtr> pending;
    for (const ManagedObjectPtr& object : m_inserted) {
        if (object->entityName() == entityName) {
            pending.append(object);
        }
    }
    for (const ManagedObjectPtr& object : m_updated) {
        if (object->entityName() == entityName) {
            pending.append(object);
        }
    }
    return pending;
}

QList<ManagedObjectPtr> ManagedObjectContext::executeFetchRequest(const FetchRequest& request,
                                                                  QString* error) {
    const EntityDescription* entity = model().entity(request.entityName);
    if (!entity) {
        if (error) {
            *error = QStringLiteral("no entity named ") + request.entityName;
        }
        return {};
    }
    const QList<ManagedObjectPtr> pending = pendingObjects(request.entityName);
    // Counts the rows deleted by ID plus the deleted objects of this entity.
    int deletedHere = static_cast<int>(m_deletedIDs.value(request.entityName).size());
    for (const ManagedObjectPtr& object : std::as_const(m_deleted)) {
        deletedHere += object->entityName() == request.entityName ? 1 : 0;
    }
    FetchRequest storeRequest = request;
    const bool limited = request.fetchLimit && *request.fetchLimit > 0;
    // With a limit of 10, two pending objects and one deletion, the store is asked for 13 rows.
    if (limited) {
        // Rows this context changed may drop out; fetch enough to fill their places.
        storeRequest.fetchLimit = *request.fetchLimit + static_cast<int>(pending.size()) + deletedHere;
    }
    const std::optional<QList<PersistentStore::Row>> rows = m_store->fetchRows(storeRequest, error);
    if (!rows) {
        return {};
    }
    QList<ManagedObjectPtr> objects;
    objects.reserve(rows->size());
    for (const PersistentStore::Row& row : *rows) {
        // Rows deleted by ID are skipped before any object is built for them. Objects marked
        // deleted are dropped after loading.
        if (isDeletedByID(request.entityName, row.id)) {
            continue;
        }
        ManagedObjectPtr object = objectFromRow(*entity, row.id, row.values);
        if (!object->isDeleted()) {
            objects.append(std::move(object));
        }
    }
    // With nothing pending for the entity, the store's filtering, order and limit stand as they
    // are.
    if (pending.isEmpty() && deletedHere == 0) {
        return objects;
    }
    // Judge this context's unsaved objects by their current values.
    QSet<ManagedObject*> listed;
    QList<ManagedObjectPtr> merged;
    merged.reserve(objects.size() + pending.size());
    for (const ManagedObjectPtr& object : std::as_const(objects)) {
        // Only changed objects are checked again against the predicate, using their current
        // values; the store already filtered unchanged ones.
        if (object->hasChanges() && !request.predicate.evaluate(*object)) {
            continue;
        }
        listed.insert(object.get());
        merged.append(object);
    }
    for (const ManagedObjectPtr& object : pending) {
        // An updated object may already have come from the store's rows, so `listed` keeps it from
        // being added twice.
        if (!listed.contains(object.get()) && !object->isDeleted() && request.predicate.evaluate(*object)) {
            merged.append(object);
        }
    }
    // The stable sort puts pending objects in place among the store rows, and ties fall back to ID
    // order through lessBySortDescriptors.
    std::stable_sort(merged.begin(), merged.end(), [&](const ManagedObjectPtr& a, const ManagedObjectPtr& b) {
        return lessBySortDescriptors(*entity, request.sortDescriptors, *a, *b);
    });
    // Trims the list back to the limit the caller asked for.
    if (limited && merged.size() > *request.fetchLimit) {
        merged.resize(*request.fetchLimit);
    }
    return merged;
}

int ManagedObjectContext::countForFetchRequest(const FetchRequest& request, QString* error) {
    // With no pending changes the store counts the rows, and a store error counts as 0. Otherwise
    // the full fetch is run and its objects are counted.
    if (!hasChanges()) {
        return m_store->count(request, error).value_or(0);
    }
    return static_cast<int>(executeFetchRequest(request, error).size());
}

ManagedObjectPtr ManagedObjectContext::insertNewObject(const QString& entityName) {
    const EntityDescription* entity = model().entity(entityName);
    if (!entity) {
        return nullptr;
    }
    // Takes the current temporary ID and steps it down, so every inserted object gets a different
    // negative ID. m_inserted keeps the object alive until save or rollback.
    ManagedObjectPtr object = makeObject(*entity, m_nextTemporaryID--);
    registerObject(object);
    m_inserted.insert(object.get(), object);
    return object;
}

void ManagedObjectContext::deleteObject(const ManagedObjectPtr& object) {
    // Null objects, objects of another context and objects already deleted are ignored.
    if (!object || object->managedObjectContext() != this || object->isDeleted()) {
        return;
    }
    object->setDeleted(true);
    // An object inserted but never saved is simply dropped. A saved object leaves m_updated and
    // joins m_deleted, so save deletes its row.
    if (m_inserted.remove(object.get()) > 0) {
        forget(object);
    } else {
        m_updated.remove(object.get());
        m_deleted.insert(object.get(), object);
    }
    // A large entry's full text goes with it.
    if (object->entityName() == CClipboardItem::entityName()) {
        const QVariant key = object->value(QStringLiteral("id"));
        if (key.isValid()) {
            FetchRequest request{CClipboardLargeData::entityName(),
                                 Predicate::compare(QStringLiteral("id"), Predicate::Op::Equal, key),
                                 {},
                                 {}};
            for (const ManagedObjectPtr& largeData : executeFetchRequest(request)) {
                deleteObject(largeData);
            }
        }
    }
}

void ManagedObjectContext::deleteObjectsWithIDs(const QString& entityName, const QList<qint64>& objectIDs) {
    if (!model().entity(entityName)) {
        return;
    }
    // Registered objects go through deleteObject. Unloaded non-negative IDs are recorded by ID,
    // and unregistered negative IDs are ignored.
    for (const qint64 id : objectIDs) {
        if (ManagedObjectPtr object = registeredObject(entityName, id)) {
            deleteObject(object);
        } else if (id >= 0) {
            m_deletedIDs[entityName].insert(id);
        }
    }
}

bool ManagedObjectContext::isDeletedByID(const QString& entityName, qint64 objectID) const {
    const auto it = m_deletedIDs.constFind(entityName);
    return it != m_deletedIDs.constEnd() && it->contains(objectID);
}

qsizetype ManagedObjectContext::deletedByIDCount() const {
    qsizetype count = 0;
    for (const QSet<qint64>& ids : m_deletedIDs) {
        count += ids.size();
    }
    return count;
}

ManagedObjectPtr ManagedObjectContext::objectWithID(const QString& entityName, qint64 objectID) {
    // Returns null when the object is unknown, deleted, or fails to load.
    const QList<ManagedObjectPtr> objects = objectsWithIDs(entityName, {objectID});
    return objects.isEmpty() ? nullptr : objects.first();
}

QList<ManagedObjectPtr> ManagedObjectContext::objectsWithIDs(const QString& entityName,
                                                             const QList<qint64>& objectIDs) {
    const EntityDescription* entity = model().entity(entityName);
    if (!entity) {
        return {};
    }
    QHash<qint64, ManagedObjectPtr> found;
    QList<qint64> missing;
    // The registry is checked first; the IDs not found there are read in one store query, skipping
    // rows deleted by ID. A store error leaves them missing.
    for (const qint64 id : objectIDs) {
        if (ManagedObjectPtr object = registeredObject(entityName, id)) {
            found.insert(id, object);
        } else if (id >= 0 && !isDeletedByID(entityName, id)) {
            missing.append(id);
        }
    }
    if (!missing.isEmpty()) {
        if (const auto rows = m_store->fetchRowsByID(*entity, missing, nullptr)) {
            for (const PersistentStore::Row& row : *rows) {
                found.insert(row.id, objectFromRow(*entity, row.id, row.values));
            }
        }
    }
    QList<ManagedObjectPtr> objects;
    objects.reserve(objectIDs.size());
    // The result follows the order of objectIDs; a repeated ID repeats its object, and unknown or
    // deleted objects are left out.
    for (const qint64 id : objectIDs) {
        ManagedObjectPtr object = found.value(id);
        if (object && !object->isDeleted()) {
            objects.append(object);
        }
    }
    return objects;
}

bool ManagedObjectContext::hasChanges() const {
    return !m_inserted.isEmpty() || !m_updated.isEmpty() || !m_deleted.isEmpty() || !m_deletedIDs.isEmpty();
}

void ManagedObjectContext::objectDidChange(ManagedObject* object) {
    // Only the first change of a saved, live object adds it to m_updated. Inserted objects are
    // already pending.
    if (object->isDeleted() || m_inserted.contains(object) || m_updated.contains(object)) {
        return;
    }
    m_updated.insert(object, object->shared_from_this());
}

bool ManagedObjectContext::save(QString* error) {
    // With no changes, save succeeds without touching the store.
    if (!hasChanges()) {
        return true;
    }
    if (!m_store->isLoaded()) {
        if (error) {
            *error = QStringLiteral("the store is not loaded");
        }
        return false;
    }
    TransactionGuard transaction(m_store->database());
    if (!transaction.isActive()) {
        if (error) {
            *error = transaction.error();
        }
        return false;
    }
    // Write everything first; objects change only once the transaction is committed, so a
    // failed save leaves them exactly as pending as before.
    QHash<ManagedObject*, qint64> newIDs;
    // New row IDs are kept aside, and the objects keep their temporary IDs until the commit
    // succeeds.
    for (const ManagedObjectPtr& object : std::as_const(m_inserted)) {
        const std::optional<qint64> id = m_store->insertRow(object->entity(), object->m_values, error);
        if (!id) {
            return false;
        }
        newIDs.insert(object.get(), *id);
    }
    for (const ManagedObjectPtr& object : std::as_const(m_updated)) {
        if (!m_store->updateRow(object->entity(), object->objectID(), object->m_values, error)) {
            return false;
        }
    }
    for (const ManagedObjectPtr& object : std::as_const(m_deleted)) {
        if (!m_store->deleteRow(object->entity(), object->objectID(), error)) {
            return false;
        }
    }
    for (auto it = m_deletedIDs.cbegin(); it != m_deletedIDs.cend(); ++it) {
        // Keys come from deleteObjectsWithIDs, which checks that the entity exists.
        const EntityDescription* entity = model().entity(it.key());
        // A large entry's full text goes with it.
        const bool withLargeData = it.key() == CClipboardItem::entityName();
        if (!m_store->deleteRows(*entity, QList<qint64>(it.value().cbegin(), it.value().cend()),
                                 withLargeData, error)) {
            return false;
        }
    }
    if (!transaction.commit()) {
        if (error) {
            *error = transaction.error();
        }
        return false;
    }
    ContextChanges changes;
    // Each new object is removed from the registry under its temporary ID and registered again
    // under its real one. Its change bits are cleared.
    for (const ManagedObjectPtr& object : std::as_const(m_inserted)) {
        forget(object);
        object->setObjectID(newIDs.value(object.get()));
        object->clearChanges();
        m_registered[object->entityName()].insert(object->objectID(), object);
        changes.inserted[object->entityName()].insert(object->objectID());
    }
    for (const ManagedObjectPtr& object : std::as_const(m_updated)) {
        object->clearChanges();
        changes.updated[object->entityName()].insert(object->objectID());
    }
    for (const ManagedObjectPtr& object : std::as_const(m_deleted)) {
        forget(object);
        changes.deleted[object->entityName()].insert(object->objectID());
    }
    for (auto it = m_deletedIDs.cbegin(); it != m_deletedIDs.cend(); ++it) {
        changes.deleted[it.key()].unite(it.value());
    }
    m_inserted.clear();
    m_updated.clear();
    m_deleted.clear();
    m_deletedIDs.clear();
    // Listeners of this context hear about the changes before the store does.
    Q_EMIT objectsDidChange(changes);
    m_store->contextDidSave(this, changes);
    return true;
}

void ManagedObjectContext::rollback() {
    // Objects inserted here are marked deleted and forgotten. Updated and deleted objects have
    // their change bits cleared first, so refreshObjects overwrites every value with the stored
    // row, because objectFromRow keeps only values whose bits are set.
    m_deletedIDs.clear();
    for (const ManagedObjectPtr& object : std::as_const(m_inserted)) {
        forget(object);
        object->setDeleted(true);
    }
    QHash<QString, QSet<qint64>> reload;
    for (const ManagedObjectPtr& object : std::as_const(m_updated)) {
        object->clearChanges();
        reload[object->entityName()].insert(object->objectID());
    }
    for (const ManagedObjectPtr& object : std::as_const(m_deleted)) {
        object->setDeleted(false);
        object->clearChanges();
        reload[object->entityName()].insert(object->objectID());
    }
    m_inserted.clear();
    m_updated.clear();
    m_deleted.clear();
    for (auto it = reload.cbegin(); it != reload.cend(); ++it) {
        refreshObjects(it.key(), it.value());
    }
}

void ManagedObjectContext::refreshObjects(const QString& entityName, const QSet<qint64>& objectIDs) {
    const EntityDescription* entity = model().entity(entityName);
    if (!entity) {
        return;
    }
    // Only registered objects are reread, and a store error leaves them as they are.
    QList<qint64> registered;
    for (const qint64 id : objectIDs) {
        if (registeredObject(entityName, id)) {
            registered.append(id);
        }
    }
    if (registered.isEmpty()) {
        return;
    }
    if (const auto rows = m_store->fetchRowsByID(*entity, registered, nullptr)) {
        for (const PersistentStore::Row& row : *rows) {
            objectFromRow(*entity, row.id, row.values);
        }
    }
}

void ManagedObjectContext::mergeChangesFromSave(const ContextChanges& changes) {
    // Inserted and updated rows refresh only objects already registered here. Deleted rows mark
    // the object deleted, drop its pending update or delete, and forget it.
    for (auto it = changes.inserted.cbegin(); it != changes.inserted.cend(); ++it) {
        refreshObjects(it.key(), it.value());
    }
    for (auto it = changes.updated.cbegin(); it != changes.updated.cend(); ++it) {
        refreshObjects(it.key(), it.value());
    }
    for (auto it = changes.deleted.cbegin(); it != changes.deleted.cend(); ++it) {
        for (const qint64 id : it.value()) {
            if (ManagedObjectPtr object = registeredObject(it.key(), id)) {
                object->setDeleted(true);
                m_updated.remove(object.get());
                m_deleted.remove(object.get());
                forget(object);
            }
        }
    }
    Q_EMIT objectsDidChange(changes);
}

QString ManagedObjectContext::description() const {
    // The deleted count includes rows deleted by ID without being loaded.
    return QStringLiteral("<ManagedObjectContext ") + m_name + QStringLiteral(": ") +
           QString::number(m_inserted.size()) + QStringLiteral(" inserted, ") +
           QString::number(m_updated.size()) + QStringLiteral(" updated, ") +
           QString::number(m_deleted.size() + deletedByIDCount()) + QStringLiteral(" deleted>");
}
