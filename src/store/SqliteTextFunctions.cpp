#include "store/SqliteTextFunctions.h"

#include "store/Utils.h"

#include <QSqlDriver>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

namespace {
QString argumentText(sqlite3_value* value) {
    const void* data = sqlite3_value_text16(value);
    const int bytes = sqlite3_value_bytes16(value);
    return QString(static_cast<const QChar*>(data), bytes / 2);
}

void setText(sqlite3_context* context, const QString& text) {
    sqlite3_result_text16(context, text.constData(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
}

void nfc(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    setText(context, argumentText(argv[0]).normalized(QString::NormalizationForm_C));
}

void containsFolded(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL ||
        sqlite3_value_type(argv[1]) == SQLITE_NULL) {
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

bool SqliteTextFunctions::registerOn(const QSqlDatabase& database) {
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        return false;
    }
    sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
    if (!db) {
        return false;
    }
    const int flags = SQLITE_UTF16 | SQLITE_DETERMINISTIC;
    return sqlite3_create_function(db, "zeraz_nfc", 1, flags, nullptr, nfc, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_create_function(db, "zeraz_contains_cd", 2, flags, nullptr, containsFolded, nullptr,
                                   nullptr) == SQLITE_OK;
}
