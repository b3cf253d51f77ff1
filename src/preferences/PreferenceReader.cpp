/*
 * Reads a stored object from the user defaults and converts it to the type a preference key
 * expects. When the key is absent or holds something unusable, the key's default is used instead.
 * asNumber is the coercion shared by the bool, int and number reads, and reportWrongType logs at
 * most once per key for the life of the process. write mirrors the reads: it stores dates in UTC
 * and syncs after every change.
 */
#include "preferences/PreferenceReader.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QSet>

#include <cmath>
#include <limits>
#include <optional>

namespace {

void reportWrongType(const QString& fullKey) {
    // Remembers each key already reported, so a bad value that is read on every access is logged
    // only the first time.
    static QSet<QString> reported;
    if (!reported.contains(fullKey)) {
        reported.insert(fullKey);
        Log::print(QStringLiteral("Ignoring stored value of unexpected type for ") + fullKey +
                   QStringLiteral(", using the default"));
    }
}

// Booleans give 1 or 0 and built-in numeric types give their double value. Text gives a value only
// when, after trimming, it is "true", "false" or a finite number: " 42 " gives 42.0, while "nan"
// and "abc" give nullopt.
std::optional<double> asNumber(const QVariant& stored) {
    switch (stored.typeId()) {
    case QMetaType::Bool:
        return stored.toBool() ? 1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return stored.toDouble();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = stored.toString().trimmed();
        if (text == QLatin1String("true")) {
            return 1.0;
        }
        if (text == QLatin1String("false")) {
            return 0.0;
        }
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (ok && std::isfinite(value)) {
            return value;
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

int PreferenceReader::truncateThroughFloat(double value) {
    const float narrowed = static_cast<float>(value);
    if (std::isnan(narrowed)) {
        return 0;
    }
    // Beyond the int range the platform's conversion saturates; so do we, instead of UB.
    if (narrowed >= static_cast<float>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (narrowed <= static_cast<float>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    // The float step loses precision first, so 16777217.0 comes back as 16777216, and -7.9
    // truncates to -7.
    return static_cast<int>(std::trunc(narrowed));
}

bool PreferenceReader::readBool(UserDefaults& defaults, const QString& fullKey,
                                const PreferenceKeyInfo& info) {
    const QVariant stored = defaults.object(fullKey);
    if (!stored.isValid()) {
        return info.defaultValue.toBool();
    }
    if (const auto number = asNumber(stored)) {
        // Any nonzero number counts as true, so a stored "0.5" reads as true and "0" as false.
        return *number != 0.0;
    }
    reportWrongType(fullKey);
    return info.defaultValue.toBool();
}

int PreferenceReader::readInt(UserDefaults& defaults, const QString& fullKey, const PreferenceKeyInfo& info) {
    const QVariant stored = defaults.object(fullKey);
    if (!stored.isValid()) {
        return info.defaultValue.toInt();
    }
    if (const auto number = asNumber(stored)) {
        return truncateThroughFloat(*number);
    }
    reportWrongType(fullKey);
    return info.defaultValue.toInt();
}

double PreferenceReader::readNumber(UserDefaults& defaults, const QString& fullKey,
                                    const PreferenceKeyInfo& info) {
    const QVariant stored = defaults.object(fullKey);
    if (!stored.isValid()) {
        return info.defaultValue.toDouble();
    }
    if (const auto number = asNumber(stored)) {
        return *number;
    }
    reportWrongType(fullKey);
    return info.defaultValue.toDouble();
}

QStringList PreferenceReader::readStringList(UserDefaults& defaults, const QString& fullKey,
                                             const PreferenceKeyInfo& info) {
    const QVariant stored = defaults.object(fullKey);
    if (!stored.isValid()) {
        return info.defaultValue.toStringList();
    }
    QStringList items;
    if (stored.typeId() == QMetaType::QStringList) {
        items = stored.toStringList();
    } else if (stored.typeId() == QMetaType::QString || stored.typeId() == QMetaType::QByteArray) {
        // A single text such as " a, ,b " splits into three items, and the loop below keeps ["a",
        // "b"]. A stored value that trims down to nothing yields an empty list, not the default.
        items = stored.toString().split(QLatin1Char(','));
    } else {
        reportWrongType(fullKey);
        return info.defaultValue.toStringList();
    }
    QStringList result;
    for (const QString& item : items) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty()) {
            result.append(trimmed);
        }
    }
    return result;
}

QDateTime PreferenceReader::readDate(UserDefaults& defaults, const QString& fullKey,
                                     const PreferenceKeyInfo& info) {
    const QVariant stored = defaults.object(fullKey);
    if (stored.isValid()) {
        // Dates come back in UTC whatever zone they were stored in. An invalid date, or a string
        // not in ISO date form, falls through to the log and the default.
        if (stored.typeId() == QMetaType::QDateTime && stored.toDateTime().isValid()) {
            return stored.toDateTime().toUTC();
        }
        if (stored.typeId() == QMetaType::QString) {
            const QDateTime parsed = QDateTime::fromString(stored.toString(), Qt::ISODateWithMs);
            if (parsed.isValid()) {
                return parsed.toUTC();
            }
        }
        reportWrongType(fullKey);
    }
    // Both Date keys in the AppStatus table have an empty default, so they read as Clock::now() on
    // each call until a value is stored.
    if (info.defaultValue.isValid()) {
        return info.defaultValue.toDateTime();
    }
    return Clock::now();
}

void PreferenceReader::write(UserDefaults& defaults, const QString& fullKey, const QVariant& value) {
    // An empty variant deletes the key instead of being stored, so the next read gets the default
    // again.
    if (!value.isValid() || value.isNull()) {
        defaults.removeObject(fullKey);
    } else if (value.typeId() == QMetaType::QDateTime) {
        defaults.setObject(fullKey, value.toDateTime().toUTC());
    } else {
        defaults.setObject(fullKey, value);
    }
    // Every write flushes at once, so a run of writes costs one synchronize each.
    defaults.synchronize();
}
