#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

// How command results are printed. Entries come as the service sends them (see
// HistoryBusService): dictionaries with index, category, date, text or preview, and length.
namespace CliOutput {

// One line per entry for a person at a terminal: the row number and the text on one line,
// cut after `width` characters. Control characters are shown as visible symbols, so that a
// copied text cannot move the cursor or change the terminal. `withCategory` puts the
// category before each row number (search results come from several categories).
QByteArray lines(const QList<QVariantMap>& entries, bool withCategory, int width = 100);

// A JSON array with one object per entry, one entry per line.
QByteArray jsonArray(const QList<QVariantMap>& entries);
QByteArray jsonObject(const QVariantMap& entry);

// The text of a single line of `lines`.
QString oneLine(const QString& text, int width);

} // namespace CliOutput
