#pragma once

#include <QSqlDatabase>

// SQL functions the predicates need, registered on an open SQLite connection:
//   zeraz_nfc(text)                      the NFC form of a text
//   zeraz_contains_cd(text, foldedNeedle) 1 when the case- and accent-folded text contains
//                                        the (already folded) needle
class SqliteTextFunctions final {
public:
    static bool registerOn(const QSqlDatabase& database);
};
