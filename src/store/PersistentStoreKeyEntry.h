#pragma once

#include <QtGlobal>

// A row's place in a list: the stored integer of the list's sort attribute (0 when it has
// none) and the row ID, which orders rows of equal keys.
struct PersistentStoreKeyEntry {
    qint64 key = 0;
    qint64 id = 0;
};
