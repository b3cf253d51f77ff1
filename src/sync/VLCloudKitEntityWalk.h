#pragma once

#include "store/ManagedObjectContext.h"
#include "store/Predicate.h"

#include <functional>

// Runs one fetch per entity of the context's model, in model order, skipping the entities
// that VLCloudKit ignores and those whose fetch fails (or that lack the attribute the
// predicate asks about), and hands each result to `visit`.
class VLCloudKitEntityWalk final {
public:
    static void walk(ManagedObjectContext& context, const QString& key, const Predicate& predicate,
                     const std::function<void(const QList<ManagedObjectPtr>&)>& visit);
};
