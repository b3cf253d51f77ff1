#pragma once

#include "preferences/PreferenceKeys.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

class UserDefaults;

// Conversion of stored objects into the preference types. A stored value of the wrong
// type (a hand-edited settings file) reads as absent: the key's default applies and one
// line is logged per key.
namespace PreferenceReader {
bool readBool(UserDefaults& defaults, const QString& fullKey, const PreferenceKeyInfo& info);
int readInt(UserDefaults& defaults, const QString& fullKey, const PreferenceKeyInfo& info);
QDateTime readDate(UserDefaults& defaults, const QString& fullKey, const PreferenceKeyInfo& info);
double readNumber(UserDefaults& defaults, const QString& fullKey, const PreferenceKeyInfo& info);
// A list of texts, each trimmed, empty ones dropped; a single text (a hand-edited file)
// is a comma-separated list.
QStringList readStringList(UserDefaults& defaults, const QString& fullKey, const PreferenceKeyInfo& info);
// Truncation of a stored number through a 32-bit float, toward zero (7.9 reads as 7).
int truncateThroughFloat(double value);
void write(UserDefaults& defaults, const QString& fullKey, const QVariant& value);
} // namespace PreferenceReader
