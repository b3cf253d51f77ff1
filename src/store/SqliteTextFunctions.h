#pragma once

#include <QSqlDatabase>
#include <QString>

// SQL functions the schema and the predicates need, registered on an open SQLite connection.
// A text stored as a UTF-16LE blob (one that holds an unpaired surrogate, see StoreSchema) is
// read as that text.
//   zeraz_nfc(text)                       the NFC form of a text
//   zeraz_textkey(text)                   32-bit hash of the NFC form: the key of the index that
//                                         finds an entry by its exact text
//   zeraz_fold(text)                      the case- and accent-folded form the search index holds
//   zeraz_contains_cd(text, foldedNeedle) 1 when the folded text contains the (already folded)
//                                         needle
class SqliteTextFunctions final {
public:
    static bool registerOn(const QSqlDatabase& database);

    // What zeraz_textkey gives for `text`.
    static qint64 textKey(const QString& text);
};
