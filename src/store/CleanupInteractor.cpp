#include "store/CleanupInteractor.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "store/CoreDataRepository.h"

#include <algorithm>

CleanupInteractor::CleanupInteractor(CoreDataRepository& coredata, UserSettings& settings)
    : m_coredata(coredata), m_settings(settings) {}

void CleanupInteractor::cleanup() {
    // A negative age would reach into the future; a huge one past the end of the calendar.
    const qint64 days =
        std::clamp(m_settings.getInt(UserPreferences::historyDuration), 0, maximumHistoryDays);
    const QDateTime limitDate = Clock::now().addSecs(-days * 86400);
    const int keep = m_settings.getInt(UserPreferences::historyLength);
    const QString limitText = Log::date(limitDate);
    const QString keepText = QString::number(keep);

    Log::print(QStringLiteral("Try deleting clipboards older than ") + limitText +
               QStringLiteral(" but keep at least ") + keepText + QStringLiteral(" items in total"));

    const QList<CClipboardItemPtr> texts = m_coredata.fetchClipboards(CClipboardItemKind::recent);
    const QString textCount = QString::number(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const CClipboardItemPtr& item = texts.at(i);
        Log::print(QStringLiteral(">> Try delete ") + QString::number(i) + QStringLiteral(" > ") + keepText +
                   QStringLiteral(" || ") + Log::date(item->date()) + QStringLiteral(" < ") + limitText);
        if (i >= keep && item->date() < limitDate) {
            item->managedObjectContext()->deleteObject(item);
            Log::print(QStringLiteral("Deleting text clipboard nr ") + QString::number(i) +
                       QStringLiteral(" from ") + textCount);
        }
    }

    const QList<CClipboardItemPtr> links = m_coredata.fetchClipboards(CClipboardItemKind::url);
    const QString linkCount = QString::number(links.size());
    for (qsizetype i = 0; i < links.size(); ++i) {
        const CClipboardItemPtr& item = links.at(i);
        if (i >= keep && item->date() < limitDate) {
            item->managedObjectContext()->deleteObject(item);
            Log::print(QStringLiteral("Deleting link clipboard nr ") + QString::number(i) +
                       QStringLiteral(" from ") + linkCount);
        }
    }

    m_coredata.saveContext();
}
