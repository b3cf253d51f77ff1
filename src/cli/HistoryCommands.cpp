/*
 * Answers the command line's requests about the history, working on the store. Each category is a
 * fetch of items of certain kinds that are not marked for deletion, sorted newest first. A row
 * number is a position in that fetch, counted from 1. get, copy and remove find their row through
 * itemAt, and search maps each hit back to its row by reading its category's keys once. Writes
 * change the fetched items and then save the repository's context. add goes through a one-text
 * pasteboard, so the repository creates the entry as it would for a copy.
 */
#include "cli/HistoryCommands.h"

#include "platform/Clock.h"
#include "platform/Pasteboard.h"
#include "store/CClipboardItem.h"
#include "store/CClipboardItemKind.h"
#include "store/CClipboardLargeData.h"
#include "store/CoreDataRepository.h"
#include "store/ManagedObjectContext.h"
#include "store/PersistentStore.h"
#include "store/Utils.h"

#include <QHash>

namespace {

using Category = HistoryCommands::Category;
using Error = HistoryCommands::Error;

Predicate kindIs(CClipboardItemKind kind) {
    return Predicate::compare(QStringLiteral("kind"), Predicate::Op::Equal, clipboardItemKindRaw(kind));
}

// Through this filter, entries waiting for their deletion in the cloud are hidden from every
// category.
Predicate notMarked() {
    return Predicate::compare(QStringLiteral("markedForDeletion"), Predicate::Op::Equal, false);
}

// Recent lists ordinary entries and links together, as the popup does.
Predicate kindsOf(Category category) {
    switch (category) {
    case Category::recent:
        return Predicate::orAny({kindIs(CClipboardItemKind::recent), kindIs(CClipboardItemKind::url)});
    case Category::links:
        return kindIs(CClipboardItemKind::url);
    case Category::snippets:
        return kindIs(CClipboardItemKind::snippet);
    case Category::mobile:
        return kindIs(CClipboardItemKind::mobile);
    }
    // Only reached for a value outside the enumerators.
    return kindIs(CClipboardItemKind::recent);
}

// Sorted by date, newest first, so a limit of n fetches the n newest rows. The same request
// without a limit numbers the rows for search and counts them.
FetchRequest categoryRequest(Category category, std::optional<int> limit = {}) {
    return {CClipboardItem::entityName(),
            Predicate::andAll({notMarked(), kindsOf(category)}),
            {{QStringLiteral("date"), false}},
            limit};
}

// The category a search result is numbered in: links are counted among the recent entries.
std::optional<Category> homeCategory(int kind) {
    // An unknown raw kind falls back to protected_, which has no category, so such a hit is left
    // out of the search results.
    switch (clipboardItemKindFromRaw(kind).value_or(CClipboardItemKind::protected_)) {
    case CClipboardItemKind::recent:
    case CClipboardItemKind::url:
        return Category::recent;
    case CClipboardItemKind::snippet:
        return Category::snippets;
    case CClipboardItemKind::mobile:
        return Category::mobile;
    case CClipboardItemKind::protected_:
        break;
    }
    return std::nullopt;
}

QList<CClipboardItemPtr> items(const QList<ManagedObjectPtr>& objects) {
    QList<CClipboardItemPtr> result;
    result.reserve(objects.size());
    for (const ManagedObjectPtr& object : objects) {
        if (auto item = std::dynamic_pointer_cast<CClipboardItem>(object)) {
            result.append(std::move(item));
        }
    }
    return result;
}

// A clipboard that holds one plain text: how `add` hands its text to the repository, which
// creates entries from a clipboard.
class TextPasteboard final : public Pasteboard {
public:
    explicit TextPasteboard(QString text) : m_text(std::move(text)) {}
    std::optional<QString> plainText() override { return m_text; }
    std::optional<QString> rtfText() override { return std::nullopt; }
    bool isConcealed() override { return false; }
    QStringList ownerApplication() override { return {}; }
    bool isReading() const override { return false; }
    void clearContents() override { m_text.clear(); }
    void setPlainText(const QString& text, bool) override { m_text = text; }

private:
    QString m_text;
};

Error invalidArgument(const QString& message) {
    return {Error::Code::InvalidArgument, message};
}

} // namespace

HistoryCommands::HistoryCommands(CoreDataRepository& repository, Pasteboard* pasteboard,
                                 UserSettings& settings)
    : m_repository(repository), m_pasteboard(pasteboard), m_settings(settings) {}

std::optional<Category> HistoryCommands::categoryFromName(const QString& name) {
    for (const Category category :
         {Category::recent, Category::links, Category::snippets, Category::mobile}) {
        if (name == categoryName(category)) {
            return category;
        }
    }
    return std::nullopt;
}

QString HistoryCommands::categoryName(Category category) {
    switch (category) {
    case Category::recent:
        return QStringLiteral("recent");
    case Category::links:
        return QStringLiteral("links");
    case Category::snippets:
        return QStringLiteral("snippets");
    case Category::mobile:
        return QStringLiteral("mobile");
    }
    return QString();
}

HistoryCommands::Result<QList<HistoryCommands::Entry>> HistoryCommands::list(Category category, int limit) {
    // 0 stands for no limit, so only negative limits are refused.
    if (limit < 0) {
        return invalidArgument(QStringLiteral("the limit must be 0 (no limit) or more"));
    }
    const QList<CClipboardItemPtr> found = items(m_repository.fetchObjects(
        categoryRequest(category, limit > 0 ? std::optional<int>(limit) : std::nullopt)));
    QList<Entry> entries;
    entries.reserve(found.size());
    for (int row = 0; row < found.size(); ++row) {
        // The fetch starts at the newest row, so the position plus 1 is the same row number that
        // get, copy and delete accept.
        entries.append(entryFor(*found[row], category, row + 1, false));
    }
    return entries;
}

HistoryCommands::Result<HistoryCommands::Entry> HistoryCommands::get(Category category, int index) {
    const Result<CClipboardItemPtr> item = itemAt(category, index);
    if (const Error* error = std::get_if<Error>(&item)) {
        return *error;
    }
    return entryFor(*std::get<CClipboardItemPtr>(item), category, index, true);
}

HistoryCommands::Result<QList<HistoryCommands::Entry>> HistoryCommands::search(const QString& text,
                                                                               int limit) {
    if (text.isEmpty()) {
        return invalidArgument(QStringLiteral("the search text is empty"));
    }
    if (limit < 0) {
        return invalidArgument(QStringLiteral("the limit must be 0 (no limit) or more"));
    }
    // Covers every public category at once, links included through recent, so protected entries
    // never match.
    const Predicate publicKinds =
        Predicate::orAny({kindsOf(Category::recent), kindsOf(Category::snippets), kindsOf(Category::mobile)});
    const FetchRequest request{
        CClipboardItem::entityName(),
        Predicate::andAll({notMarked(), publicKinds,
                           Predicate::compare(QStringLiteral("stringValue"),
                                              Predicate::Op::ContainsCaseDiacriticInsensitive, text)}),
        {{QStringLiteral("date"), false}},
        limit > 0 ? std::optional<int>(limit) : std::nullopt};
    const QList<CClipboardItemPtr> found = items(m_repository.fetchObjects(request));

    // Rows of each category the results belong to, read once as (row ID, date) pairs.
    QHash<int, QHash<qint64, int>> rows;
    QList<Entry> entries;
    entries.reserve(found.size());
    for (const CClipboardItemPtr& item : found) {
        const std::optional<Category> category = homeCategory(item->kind());
        if (!category) {
            continue;
        }
        const int key = static_cast<int>(*category);
        // A category's numbering is built on its first hit only, using the unlimited category
        // request, so a search costs at most one key fetch per category. Example: hits in recent
        // and snippets read the keys of those two categories, and each hit's row is its position
        // there plus 1.
        if (!rows.contains(key)) {
            QHash<qint64, int>& numbering = rows[key];
            const auto keys = m_repository.persistentContainer()->fetchAllKeys(categoryRequest(*category),
                                                                               std::nullopt, nullptr);
            // A failed key fetch leaves the numbering empty.
            for (int row = 0; keys && row < static_cast<int>(keys->size()); ++row) {
                numbering.insert(keys->at(row).id, row + 1);
            }
        }
        // A hit missing from the numbering gets row 0.
        entries.append(entryFor(*item, *category, rows[key].value(item->objectID()), true));
    }
    return entries;
}

HistoryCommands::Result<HistoryCommands::Done> HistoryCommands::add(const QString& text) {
    if (text.isEmpty()) {
        return Error{Error::Code::InvalidText, QStringLiteral("the text is empty")};
    }
    // A NUL character is taken as binary content, and the text is refused.
    if (text.contains(QChar(0))) {
        return Error{Error::Code::InvalidText, QStringLiteral("the text holds binary data")};
    }
    // Each UTF-16 unit becomes at least one UTF-8 byte, so a text with more units than the limit
    // is refused before it is encoded. Otherwise the encoded size decides: for example, 10 million
    // characters of three bytes each exceed the 16 MB limit.
    if (text.size() > maxTextBytes || text.toUtf8().size() > maxTextBytes) {
        return Error{Error::Code::InvalidText,
                     QStringLiteral("the text is larger than %1 MB").arg(maxTextBytes / (1024 * 1024))};
    }
    // An entry with the same text is moved to the top by giving it the current time, since rows
    // are ordered by date. No second entry is made.
    if (const CClipboardItemPtr existing = m_repository.findClipboard(text)) {
        existing->setDate(Clock::now());
        m_repository.saveContext();
        return Done{};
    }
    TextPasteboard pasteboard(text);
    if (!m_repository.saveClipboard(pasteboard, CClipboardItemKind::recent)) {
        return Error{Error::Code::Unavailable, QStringLiteral("the history cannot be written")};
    }
    return Done{};
}

HistoryCommands::Result<QString> HistoryCommands::copy(Category category, int index) {
    const Result<CClipboardItemPtr> found = itemAt(category, index);
    if (const Error* error = std::get_if<Error>(&found)) {
        return *error;
    }
    // Checked after the row, so a missing row is reported first.
    if (m_pasteboard == nullptr) {
        return Error{Error::Code::Unavailable, QStringLiteral("there is no clipboard to copy to")};
    }
    const CClipboardItemPtr& item = std::get<CClipboardItemPtr>(found);
    const QString text = wholeText(*item);
    // An entry without text is refused before the clipboard is cleared.
    if (text.isEmpty()) {
        return Error{Error::Code::InvalidText,
                     QStringLiteral("row %1 of %2 holds no text").arg(index).arg(categoryName(category))};
    }
    m_pasteboard->clearContents();
    m_pasteboard->setPlainText(text);
    // After this, the rows of the category shift: the copied entry becomes row 1.
    item->setDate(Clock::now());
    m_repository.saveContext();
    return text;
}

HistoryCommands::Result<HistoryCommands::Done> HistoryCommands::remove(Category category, int index) {
    const Result<CClipboardItemPtr> found = itemAt(category, index);
    if (const Error* error = std::get_if<Error>(&found)) {
        return *error;
    }
    const CClipboardItemPtr& item = std::get<CClipboardItemPtr>(found);
    // Every kind except recent counts as synced, links included.
    const bool synced = item->kind() != static_cast<int>(clipboardItemKindRaw(CClipboardItemKind::recent));
    if (synced && m_settings.getBool(UserPreferences::icloud)) {
        // From here on, notMarked hides the entry from every list, count and search.
        item->setMarkedForDeletion(true);
    } else if (ManagedObjectContext* context = item->managedObjectContext()) {
        // Reached only when the entry is not to be marked and has a context. An item without a
        // context is not deleted, but the context is still saved below.
        context->deleteObject(item);
    }
    m_repository.saveContext();
    return Done{};
}

int HistoryCommands::count(Category category) {
    // Counts with the unlimited category request, so the count matches the highest row number that
    // list can give.
    return m_repository.cacheContext()->countForFetchRequest(categoryRequest(category));
}

HistoryCommands::Result<CClipboardItemPtr> HistoryCommands::itemAt(Category category, int index) {
    if (index < 1) {
        return invalidArgument(QStringLiteral("row numbers start at 1"));
    }
    // Fetching only `index` rows makes the last of them row `index`. Example: index 3 fetches the
    // three newest rows; if the category has only two, found.size() is 2 and the error says it has
    // 2 entries.
    const QList<CClipboardItemPtr> found = items(m_repository.fetchObjects(categoryRequest(category, index)));
    if (found.size() < index) {
        return Error{Error::Code::NoSuchEntry,
                     QStringLiteral("there is no row %1 in %2 (it has %3 %4)")
                         .arg(index)
                         .arg(categoryName(category))
                         .arg(found.size())
                         .arg(found.size() == 1 ? QStringLiteral("entry") : QStringLiteral("entries"))};
    }
    return found.last();
}

QString HistoryCommands::wholeText(const CClipboardItem& item) {
    // A large entry keeps its whole text in separate large data, found by the item's id. The
    // item's own stringValue is then only the preview, and it is the fallback when any step of
    // that lookup yields nothing.
    if (item.hasLargeData()) {
        if (const std::optional<QString> id = item.id()) {
            if (const CClipboardLargeDataPtr largeData = m_repository.findLargeData(*id)) {
                if (const std::optional<QString> text = largeData->stringValue()) {
                    return *text;
                }
            }
        }
    }
    return item.stringValue().value_or(QString());
}

HistoryCommands::Entry HistoryCommands::entryFor(const CClipboardItem& item, Category category, int index,
                                                 bool withWholeText) {
    Entry entry;
    entry.index = index;
    entry.category = category;
    entry.date = item.date();
    const QString whole = wholeText(item);
    // The length always counts the whole text, so listing large entries still reads their large
    // data.
    entry.length = Utils::characterCount(whole);
    // Only list passes false; get and search always return the whole text.
    entry.isPreview = item.hasLargeData() && !withWholeText;
    entry.text = entry.isPreview ? item.stringValue().value_or(QString()) : whole;
    return entry;
}
