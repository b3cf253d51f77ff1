#pragma once

#include "preferences/VLPreferences.h"
#include "store/CClipboardItemKind.h"

#include <QDateTime>
#include <QList>

class CoreDataRepository;
class PersistentStore;

// Deletes recent and url entries older than `historyDuration` days, keeping the newest
// `historyLength` of each of the two kinds. Snippets, mobile and protected entries stay.
// The entries are deleted by row ID, without loading them, and saved together at the end.
class CleanupInteractor final {
public:
    CleanupInteractor(CoreDataRepository& coredata, UserSettings& settings);

    void cleanup();

    // Days beyond this are treated as this many (about 270 years), so the age limit
    // stays a valid date.
    static constexpr int maximumHistoryDays = 100000;

private:
    // Row IDs of the entries of `kind` that the pass deletes.
    QList<qint64> expiredEntries(PersistentStore& store, CClipboardItemKind kind, const QDateTime& limitDate,
                                 int keep) const;

    CoreDataRepository& m_coredata;
    UserSettings& m_settings;
};
