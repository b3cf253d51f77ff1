#pragma once

#include "preferences/VLPreferences.h"

class CoreDataRepository;

// Deletes recent and url entries older than `historyDuration` days, keeping the newest
// `historyLength` of each of the two kinds. Snippets, mobile and protected entries stay.
class CleanupInteractor final {
public:
    CleanupInteractor(CoreDataRepository& coredata, UserSettings& settings);

    void cleanup();

    // Days beyond this are treated as this many (about 270 years), so the age limit
    // stays a valid date.
    static constexpr int maximumHistoryDays = 100000;

private:
    CoreDataRepository& m_coredata;
    UserSettings& m_settings;
};
