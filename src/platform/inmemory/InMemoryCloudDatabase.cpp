/*
 * Simulates a private cloud database in memory. Zones keyed by name hold entries keyed by record
 * name, and each entry has a revision-based change tag, a per-zone sequence number and a deleted
 * flag that marks a tombstone. Every request first logs itself in m_requests, then asks
 * takeFailure whether a signed-out or queued error applies. It then works out its result against
 * the current state at once and hands that result to the completion through later(), which counts
 * open requests in a shared InFlight. Zone-change fetches split the entries changed since a token
 * into pages, and each page is delivered on its own event-loop turn.
 */
#include "platform/inmemory/InMemoryCloudDatabase.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace {
CloudError notSignedIn() {
    return CloudError{CloudError::Code::NotAuthenticated, QStringLiteral("No cloud account")};
}
CloudError zoneNotFound(const QString& zone) {
    return CloudError{CloudError::Code::ZoneNotFound, QStringLiteral("Zone %1 does not exist").arg(zone)};
}
} // namespace

void InMemoryCloudDatabase::later(std::function<void()> work) {
    // Results are worked out at call time and handed over on a later turn of the event loop,
    // bound to the application object so that they arrive even if this database is gone.
    auto inFlight = m_inFlight;
    // For example, three requests issued before the event loop runs give a maximum of 3, which
    // maxRequestsInFlight() reports.
    inFlight->open += 1;
    inFlight->maximum = std::max(inFlight->maximum, inFlight->open);
    QTimer::singleShot(0, QCoreApplication::instance(), [inFlight, work = std::move(work)] {
        // The counter is lowered before the work runs, so a request that a completion issues does
        // not count the one just finished.
        inFlight->open -= 1;
        work();
    });
}

// Errors queue per operation and each request consumes one, in order: failNext(SaveRecord, e, 2)
// fails the next two saveRecord calls and lets the third through. A count of zero or less queues
// nothing.
void InMemoryCloudDatabase::failNext(Operation operation, CloudError error, int count) {
    for (int i = 0; i < count; ++i) {
        m_failures[operation].append(error);
    }
}

void InMemoryCloudDatabase::failZoneChangesAtPage(int pageIndex, CloudError error) {
    // Only one page failure is held at a time, and a second call replaces the first.
    m_changesFailure = std::make_pair(pageIndex, std::move(error));
}

std::optional<CloudError> InMemoryCloudDatabase::takeFailure(Operation operation) {
    // Signed-out state takes precedence and leaves the queued failures untouched for later
    // requests.
    if (!m_signedIn) {
        return notSignedIn();
    }
    auto it = m_failures.find(operation);
    if (it == m_failures.end() || it->isEmpty()) {
        return std::nullopt;
    }
    return it->takeFirst();
}

CloudRecord InMemoryCloudDatabase::store(Zone& zone, const CloudRecord& record) {
    Entry& entry = zone.entries[record.recordID().recordName];
    // The revision also rises on deletion, so the third write or delete of a name gives the tag
    // "3-mem", and a record saved over a tombstone still gets a new tag.
    entry.revision += 1;
    // Clears any tombstone, so saving over a deleted record brings it back.
    entry.deleted = false;
    // Taking the zone's next sequence makes this write sort after every earlier change in
    // fetchZoneChanges.
    entry.sequence = ++zone.sequence;
    entry.recordType = record.recordType();
    entry.record = record;
    entry.record.setRecordChangeTag(QStringLiteral("%1-mem").arg(entry.revision));
    return entry.record;
}

void InMemoryCloudDatabase::saveZone(const CloudRecordZone& zone, ZoneCompletion completion) {
    m_requests.append(QStringLiteral("saveZone ") + zone.zoneID.zoneName);
    if (auto failure = takeFailure(Operation::SaveZone)) {
        // A failed save creates no zone.
        later([completion = std::move(completion), error = *failure] { completion(std::nullopt, error); });
        return;
    }
    // Saving a zone that already exists keeps its entries and its sequence, and the completion
    // echoes the zone that was passed in.
    if (!m_zones.contains(zone.zoneID.zoneName)) {
        m_zones.insert(zone.zoneID.zoneName, Zone{});
    }
    later([completion = std::move(completion), zone] { completion(zone, std::nullopt); });
}

void InMemoryCloudDatabase::fetchRecord(const CloudRecordID& recordID, RecordCompletion completion) {
    m_requests.append(QStringLiteral("fetchRecord ") + recordID.recordName);
    std::optional<CloudError> error = takeFailure(Operation::FetchRecord);
    std::optional<CloudRecord> result;
    if (!error) {
        // A missing zone gives ZoneNotFound, and a missing or deleted record gives UnknownItem.
        if (!m_zones.contains(recordID.zoneName)) {
            error = zoneNotFound(recordID.zoneName);
        } else {
            result = record(recordID);
            if (!result) {
                error = CloudError{CloudError::Code::UnknownItem, QStringLiteral("Record not found")};
            }
        }
    }
    later([completion = std::move(completion), result, error] { completion(result, error); });
}

void InMemoryCloudDatabase::saveRecord(const CloudRecord& record, RecordCompletion completion) {
    m_requests.append(QStringLiteral("saveRecord ") + record.recordID().recordName);
    std::optional<CloudError> error = takeFailure(Operation::SaveRecord);
    std::optional<CloudRecord> saved;
    if (!error) {
        auto zone = m_zones.find(record.recordID().zoneName);
        if (zone == m_zones.end()) {
            error = zoneNotFound(record.recordID().zoneName);
        } else {
            const auto existing = zone->entries.constFind(record.recordID().recordName);
            // The check is optimistic: the caller's change tag must equal the server's. A new or
            // deleted record has a null server tag, so its first save must carry none. A server
            // tag of "2-mem" against a client tag of "1-mem" gives ServerRecordChanged and stores
            // nothing.
            const QString serverTag = existing == zone->entries.cend() || existing->deleted
                                          ? QString()
                                          : existing->record.recordChangeTag();
            if (serverTag != record.recordChangeTag()) {
                error = CloudError{CloudError::Code::ServerRecordChanged,
                                   QStringLiteral("Document update conflict")};
            } else {
                saved = store(*zone, record);
            }
        }
    }
    later([completion = std::move(completion), saved, error] { completion(saved, error); });
}

void InMemoryCloudDatabase::deleteRecord(const CloudRecordID& recordID, DeleteCompletion completion) {
    m_requests.append(QStringLiteral("deleteRecord ") + recordID.recordName);
    std::optional<CloudError> error = takeFailure(Operation::DeleteRecord);
    if (!error) {
        if (!m_zones.contains(recordID.zoneName)) {
            error = zoneNotFound(recordID.zoneName);
        } else {
            // Deleting a record that is missing or already deleted in an existing zone still
            // succeeds and returns the ID.
            removeRecord(recordID);
        }
    }
    std::optional<CloudRecordID> result = error ? std::nullopt : std::optional<CloudRecordID>(recordID);
    later([completion = std::move(completion), result, error] { completion(result, error); });
}

void InMemoryCloudDatabase::fetchZoneChanges(const CloudRecordZoneID& zoneID,
                                             const std::optional<CloudServerChangeToken>& previousToken,
                                             ZoneChangesHandlers handlers) {
    // The token is logged as its raw bytes, so it reads as the last sequence number that was sent.
    m_requests.append(QStringLiteral("fetchZoneChanges ") +
                      (previousToken ? QString::fromUtf8(previousToken->value) : QStringLiteral("none")));
    struct Page {
        QList<Entry> entries;
        CloudServerChangeToken token;
        bool more = false;
        std::optional<CloudError> error;
    };
    QList<Page> pages;
    // The queued failure is taken before the zone lookup, so it is consumed even when the zone is
    // missing.
    std::optional<CloudError> error = takeFailure(Operation::FetchZoneChanges);
    auto zone = m_zones.constFind(zoneID.zoneName);
    if (!error && zone == m_zones.cend()) {
        error = zoneNotFound(zoneID.zoneName);
    }
    if (error) {
        // An error becomes a single page with no entries, so the handlers see exactly one failed
        // completion.
        pages.append(Page{{}, {}, false, error});
    } else {
        // The token holds the last delivered sequence as decimal text. Without a token the value
        // is 0, so every entry, tombstones included, is sent.
        const qint64 since = previousToken ? previousToken->value.toLongLong() : 0;
        QList<Entry> changed;
        for (const Entry& entry : zone->entries) {
            if (entry.sequence > since) {
                changed.append(entry);
            }
        }
        // Entries are sorted by sequence because the zone map keeps them in record-name order.
        std::sort(changed.begin(), changed.end(),
                  [](const Entry& a, const Entry& b) { return a.sequence < b.sequence; });
        qsizetype index = 0;
        // The do-while gives at least one page even when nothing changed, and that empty page
        // returns the incoming sequence as its token. With sequences 1 to 120, a page size of 50
        // and no token, the pages hold 1–50, 51–100 and 101–120, with tokens 50, 100 and 120 and
        // more set to true, true and false.
        do {
            Page page;
            page.entries = changed.mid(index, m_pageSize);
            index += page.entries.size();
            const qint64 last = page.entries.isEmpty() ? since : page.entries.last().sequence;
            page.token = CloudServerChangeToken{QByteArray::number(last)};
            page.more = index < changed.size();
            // The injected failure takes the place of the page at its index and ends paging, so
            // earlier pages arrive normally. An index past the last page never triggers and stays
            // set for a later fetch.
            if (m_changesFailure && m_changesFailure->first == pages.size()) {
                pages.append(Page{{}, {}, false, m_changesFailure->second});
                m_changesFailure.reset();
                break;
            }
            pages.append(page);
        } while (index < changed.size());
    }

    // Pages arrive one turn of the event loop after another, as they would from a server.
    auto deliver = std::make_shared<std::function<void(qsizetype)>>();
    *deliver = [pages, handlers, zoneID, deliver](qsizetype index) {
        // Each call sends one page's entries, tombstones through recordDeleted with their stored
        // type, then completes the page and schedules the next one on a later turn.
        const Page& page = pages.at(index);
        for (const Entry& entry : page.entries) {
            if (entry.deleted) {
                handlers.recordDeleted(entry.record.recordID(), entry.recordType);
            } else {
                handlers.recordChanged(entry.record);
            }
        }
        if (page.error) {
            handlers.zoneFetchCompleted(zoneID, std::nullopt, QByteArray(), false, page.error);
        } else {
            handlers.zoneFetchCompleted(zoneID, page.token, QByteArray(), page.more, std::nullopt);
        }
        if (index + 1 < pages.size()) {
            QTimer::singleShot(0, QCoreApplication::instance(), [deliver, index] { (*deliver)(index + 1); });
        } else {
            // Clearing *deliver breaks the function's reference to itself, so the captured pages
            // and handlers are freed. It happens on a later turn because this lambda is still
            // running.
            QTimer::singleShot(0, QCoreApplication::instance(), [deliver] { *deliver = nullptr; });
        }
    };
    // Only the first page goes through later(), so only that page counts as in flight.
    later([deliver] { (*deliver)(0); });
}

// Creates the zone if it is absent and skips the change-tag check, as a write from another client
// would. The sequence still advances, so fetches report the change.
CloudRecord InMemoryCloudDatabase::putRecord(const CloudRecord& record) {
    Zone& zone = m_zones[record.recordID().zoneName];
    return store(zone, record);
}

// Leaves a tombstone that keeps only the type and the ID. Removing a record that is missing or
// already deleted changes nothing and takes no sequence.
void InMemoryCloudDatabase::removeRecord(const CloudRecordID& recordID) {
    auto zone = m_zones.find(recordID.zoneName);
    if (zone == m_zones.end()) {
        return;
    }
    auto entry = zone->entries.find(recordID.recordName);
    if (entry == zone->entries.end() || entry->deleted) {
        return;
    }
    entry->deleted = true;
    entry->revision += 1;
    entry->sequence = ++zone->sequence;
    entry->record = CloudRecord(entry->recordType, recordID);
}

std::optional<CloudRecord> InMemoryCloudDatabase::record(const CloudRecordID& recordID) const {
    auto zone = m_zones.constFind(recordID.zoneName);
    if (zone == m_zones.cend()) {
        return std::nullopt;
    }
    auto entry = zone->entries.constFind(recordID.recordName);
    if (entry == zone->entries.cend() || entry->deleted) {
        return std::nullopt;
    }
    return entry->record;
}

// Records come in record-name order, and tombstones are skipped.
QList<CloudRecord> InMemoryCloudDatabase::records(const QString& zoneName) const {
    QList<CloudRecord> result;
    auto zone = m_zones.constFind(zoneName);
    if (zone == m_zones.cend()) {
        return result;
    }
    for (const Entry& entry : zone->entries) {
        if (!entry.deleted) {
            result.append(entry.record);
        }
    }
    return result;
}
