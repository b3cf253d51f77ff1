#include "store/CleanupInteractor.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "store/CoreDataRepository.h"
#include "store/PersistentStore.h"

#include <QLoggingCategory>

#include <algorithm>

namespace {
// The per-entry lines of a pass (one for every entry of a long history) are written only
// when this category's debug level is on, e.g. QT_LOGGING_RULES="zeraz.store.cleanup.debug=true".
Q_LOGGING_CATEGORY(lcCleanup, "zeraz.store.cleanup", QtInfoMsg)

FetchRequest kindRequest(CClipboardItemKind kind, std::optional<QDateTime> olderThan = {}) {
    QList<Predicate> conditions{
        Predicate::compare(QStringLiteral("kind"), Predicate::Op::Equal, clipboardItemKindRaw(kind)),
        Predicate::compare(QStringLiteral("markedForDeletion"), Predicate::Op::Equal, false)};
    if (olderThan) {
        conditions.append(Predicate::compare(QStringLiteral("date"), Predicate::Op::Less, *olderThan));
    }
    return FetchRequest{
        CClipboardItem::entityName(), Predicate::andAll(conditions), {{QStringLiteral("date"), false}}, {}};
}

// Every row of the request after `after`, in its order; a failing query deletes nothing
// more of this kind.
std::vector<PersistentStore::KeyEntry> readAll(PersistentStore& store, const FetchRequest& request,
                                               std::optional<PersistentStore::KeyEntry> after) {
    return store.fetchAllKeys(request, after, nullptr).value_or(std::vector<PersistentStore::KeyEntry>());
}
} // namespace

CleanupInteractor::CleanupInteractor(CoreDataRepository& coredata, UserSettings& settings)
    : m_coredata(coredata), m_settings(settings) {}

void CleanupInteractor::cleanup() {
    // A negative age would reach into the future; a huge one past the end of the calendar.
    const qint64 days =
        std::clamp(m_settings.getInt(UserPreferences::historyDuration), 0, maximumHistoryDays);
    const QDateTime limitDate = Clock::now().addSecs(-days * 86400);
    const int keep = m_settings.getInt(UserPreferences::historyLength);

    Log::print(QStringLiteral("Try deleting clipboards older than ") + Log::date(limitDate) +
               QStringLiteral(" but keep at least ") + QString::number(keep) +
               QStringLiteral(" items in total"));

    ManagedObjectContext* context = m_coredata.cacheContext();
    if (PersistentStore* store = context->persistentStore(); store && store->isLoaded()) {
        for (const CClipboardItemKind kind : {CClipboardItemKind::recent, CClipboardItemKind::url}) {
            context->deleteObjectsWithIDs(CClipboardItem::entityName(),
                                          expiredEntries(*store, kind, limitDate, keep));
        }
    }
    m_coredata.saveContext();
}

QList<qint64> CleanupInteractor::expiredEntries(PersistentStore& store, CClipboardItemKind kind,
                                                const QDateTime& limitDate, int keep) const {
    const qint64 limit = limitDate.toMSecsSinceEpoch();
    QList<qint64> expired;
    if (lcCleanup().isDebugEnabled()) {
        // Every entry of the kind, newest first, each with its lines.
        const bool text = kind == CClipboardItemKind::recent;
        const std::vector<PersistentStore::KeyEntry> rows = readAll(store, kindRequest(kind), std::nullopt);
        const QString keepText = QString::number(keep);
        const QString limitText = Log::date(limitDate);
        const QString countText = QString::number(rows.size());
        for (qsizetype i = 0; i < static_cast<qsizetype>(rows.size()); ++i) {
            const PersistentStore::KeyEntry& row = rows.at(i);
            if (text) {
                Log::print(QStringLiteral(">> Try delete ") + QString::number(i) + QStringLiteral(" > ") +
                           keepText + QStringLiteral(" || ") +
                           Log::date(QDateTime::fromMSecsSinceEpoch(row.key, Qt::UTC)) +
                           QStringLiteral(" < ") + limitText);
            }
            if (i >= keep && row.key < limit) {
                expired.append(row.id);
                Log::print((text ? QStringLiteral("Deleting text clipboard nr ")
                                 : QStringLiteral("Deleting link clipboard nr ")) +
                           QString::number(i) + QStringLiteral(" from ") + countText);
            }
        }
        return expired;
    }
    // The newest `keep` entries stay whatever their age; of the entries after them, those older
    // than the limit go. Only those are read, from the index.
    std::optional<PersistentStore::KeyEntry> after;
    if (keep > 0) {
        const auto newest = store.fetchKeyPage(kindRequest(kind), std::nullopt, keep, nullptr);
        if (!newest || static_cast<int>(newest->rows.size()) < keep || newest->exhausted) {
            return expired;
        }
        after = newest->last;
    }
    for (const PersistentStore::KeyEntry& row : readAll(store, kindRequest(kind, limitDate), after)) {
        expired.append(row.id);
    }
    return expired;
}
