#pragma once

#include "store/Predicate.h"

#include <QList>
#include <QString>

#include <optional>

struct SortDescriptor {
    QString key;
    bool ascending = true;
};

// What to fetch: entity, condition, order and an optional maximum count. Objects with
// equal sort keys come in the order of their row IDs (in the direction of the first sort key).
struct FetchRequest {
    QString entityName;
    Predicate predicate;
    QList<SortDescriptor> sortDescriptors;
    std::optional<int> fetchLimit;
};
