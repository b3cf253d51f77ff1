#pragma once

#include "store/ObjectModel.h"

#include <QString>

// Rewrites a store of schema version 1 (texts kept as UTF-16, a hidden text-key column and
// full indexes) as a new file of the current schema (UTF-8, partial indexes, search index),
// in one transaction. The source file is only read.
class StoreConverter final {
public:
    StoreConverter(const ObjectModel& model, QString sourcePath, QString targetPath);

    // False (with `error` set) when the source cannot be read or the target not written; the
    // target file is then removed.
    bool convert(QString* error);

private:
    bool copyRows(const QString& sourceConnection, const QString& targetConnection, QString* error);

    const ObjectModel& m_model;
    QString m_sourcePath;
    QString m_targetPath;
};
