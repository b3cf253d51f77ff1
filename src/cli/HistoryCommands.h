#pragma once

#include "preferences/VLPreferences.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

class CClipboardItem;
class CoreDataRepository;
class Pasteboard;

// What the command line may do with the history, on the store (main thread): list, read,
// search, add, copy back and delete entries of the four public categories. Protected entries
// and entries waiting for their deletion in the cloud are never listed, counted, returned or
// searched. Rows are numbered from 1, newest first, as in the popup.
class HistoryCommands final {
public:
    enum class Category { recent, links, snippets, mobile };

    struct Entry {
        int index = 0; // row in its category
        Category category = Category::recent;
        QDateTime date;
        // The whole text, or the stored preview when `isPreview` (large entries in lists).
        QString text;
        bool isPreview = false;
        int length = 0; // characters of the whole text
    };

    struct Error {
        enum class Code { InvalidArgument, NoSuchEntry, InvalidText, Unavailable };
        Code code;
        QString message;
    };

    template <typename T> using Result = std::variant<T, Error>;
    struct Done {};

    // Texts given to `add` may be at most this many bytes in UTF-8.
    static constexpr qsizetype maxTextBytes = 16 * 1024 * 1024;

    HistoryCommands(CoreDataRepository& repository, Pasteboard* pasteboard, UserSettings& settings);

    // "recent", "links", "snippets", "mobile".
    static std::optional<Category> categoryFromName(const QString& name);
    static QString categoryName(Category category);

    // Newest first; `limit` 0 means all. Large entries come with their preview.
    Result<QList<Entry>> list(Category category, int limit);
    // Row `index` of the category with its whole text.
    Result<Entry> get(Category category, int index);
    // Entries whose text contains `text`, ignoring case and accents, newest first. Each comes
    // with its row in its category (links count as recent).
    Result<QList<Entry>> search(const QString& text, int limit);
    // Records a text as if it had been copied: a new recent (or link) entry, or the existing
    // entry with the same text moved to the top. The clipboard is left alone.
    Result<Done> add(const QString& text);
    // Puts the whole text of the row on the clipboard and moves the entry to the top, as
    // choosing it in the popup does (without pasting). Returns the text that went out.
    Result<QString> copy(Category category, int index);
    // Deletes the row's entry; a synced entry is marked for deletion while cloud sync is on, so
    // that the next sync run deletes it in the cloud too.
    Result<Done> remove(Category category, int index);
    int count(Category category);

private:
    // The entry at row `index` of the category, or why there is none.
    Result<std::shared_ptr<CClipboardItem>> itemAt(Category category, int index);
    QString wholeText(const CClipboardItem& item);
    Entry entryFor(const CClipboardItem& item, Category category, int index, bool withWholeText);

    CoreDataRepository& m_repository;
    Pasteboard* m_pasteboard;
    UserSettings& m_settings;
};
