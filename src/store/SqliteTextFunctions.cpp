#include "store/SqliteTextFunctions.h"

#include "store/StoreSchema.h"
#include "store/Utils.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace {
QString argumentText(sqlite3_value* value) {
    if (sqlite3_value_type(value) == SQLITE_BLOB) {
        // A text with an unpaired surrogate, kept as its UTF-16LE units.
        const auto* data = static_cast<const char16_t*>(sqlite3_value_blob(value));
        return QString::fromUtf16(data, sqlite3_value_bytes(value) / 2);
    }
    const void* data = sqlite3_value_text16(value);
    const int bytes = sqlite3_value_bytes16(value);
    return QString(static_cast<const QChar*>(data), bytes / 2);
}

// In the form the store keeps texts in (see StoreSchema::textToStored), so that the result
// compares equal to a stored or bound text.
void setText(sqlite3_context* context, const QString& text) {
    const QVariant stored = StoreSchema::textToStored(text);
    if (stored.metaType().id() == QMetaType::QByteArray) {
        const QByteArray units = stored.toByteArray();
        sqlite3_result_blob(context, units.constData(), static_cast<int>(units.size()), SQLITE_TRANSIENT);
        return;
    }
    sqlite3_result_text16(context, text.constData(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
}

bool isNull(sqlite3_value* value) {
    return sqlite3_value_type(value) == SQLITE_NULL;
}

void nfc(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 1 || isNull(argv[0])) {
        sqlite3_result_null(context);
        return;
    }
    setText(context, argumentText(argv[0]).normalized(QString::NormalizationForm_C));
}

void textKeyFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 1 || isNull(argv[0])) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_int64(context, SqliteTextFunctions::textKey(argumentText(argv[0])));
}

void fold(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 1 || isNull(argv[0])) {
        sqlite3_result_null(context);
        return;
    }
    // Always as text: the search index tokenizes text only.
    const QString folded = Utils::foldCaseAndDiacritics(argumentText(argv[0]));
    sqlite3_result_text16(context, folded.constData(), static_cast<int>(folded.size() * 2), SQLITE_TRANSIENT);
}

void containsFolded(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 2 || isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_int(context, 0);
        return;
    }
    const QString needle = argumentText(argv[1]);
    if (needle.isEmpty()) {
        sqlite3_result_int(context, 0);
        return;
    }
    const QString haystack = argumentText(argv[0]);
    sqlite3_result_int(context, Utils::foldCaseAndDiacritics(haystack).contains(needle) ? 1 : 0);
}
} // namespace

qint64 SqliteTextFunctions::textKey(const QString& text) {
    // FNV-1a over the UTF-16 code units of the NFC form, folded to 32 bits so that the index
    // entry stays small: stable across runs and machines. Equal keys are confirmed by
    // comparing the texts.
    const QString normalized = text.normalized(QString::NormalizationForm_C);
    quint32 hash = 2166136261u;
    for (const QChar c : normalized) {
        const char16_t unit = c.unicode();
        hash ^= static_cast<quint32>(unit & 0xff);
        hash *= 16777619u;
        hash ^= static_cast<quint32>(unit >> 8);
        hash *= 16777619u;
    }
    return static_cast<qint32>(hash);
}

bool SqliteTextFunctions::registerOn(const QSqlDatabase& database) {
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        return false;
    }
    sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
    if (!db) {
        return false;
    }
    // Deterministic: the index on zeraz_textkey and the search index's triggers rely on it.
    const int flags = SQLITE_UTF16 | SQLITE_DETERMINISTIC;
    return sqlite3_create_function(db, "zeraz_nfc", 1, flags, nullptr, nfc, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_create_function(db, "zeraz_textkey", 1, flags, nullptr, textKeyFunction, nullptr,
                                   nullptr) == SQLITE_OK &&
           sqlite3_create_function(db, "zeraz_fold", 1, flags, nullptr, fold, nullptr, nullptr) ==
               SQLITE_OK &&
           sqlite3_create_function(db, "zeraz_contains_cd", 2, flags, nullptr, containsFolded, nullptr,
                                   nullptr) == SQLITE_OK;
}
