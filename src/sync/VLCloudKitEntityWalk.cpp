/*
 * Fetches the objects that match a predicate one entity at a time and passes each successful
 * result, including an empty one, to a callback.
 */
#include "sync/VLCloudKitEntityWalk.h"

#include "sync/VLCloudKit.h"

void VLCloudKitEntityWalk::walk(ManagedObjectContext& context, const QString& key, const Predicate& predicate,
                                const std::function<void(const QList<ManagedObjectPtr>&)>& visit) {
    const QStringList& ignored = VLCloudKit::ignoredEntities();
    for (const EntityDescription& entity : context.model().entities()) {
        // Entities without `key` are skipped rather than fetched, because the predicate compares
        // that attribute.
        if (ignored.contains(entity.name) || entity.attribute(key) == nullptr) {
            continue;
        }
        QString error;
        const QList<ManagedObjectPtr> objects =
            context.executeFetchRequest(FetchRequest{entity.name, predicate, {}, {}}, &error);
        // A failed fetch skips only its own entity; the walk goes on to the rest.
        if (!error.isEmpty()) {
            continue;
        }
        visit(objects);
    }
}
