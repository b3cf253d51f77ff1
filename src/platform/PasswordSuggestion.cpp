/*
 * Builds random passwords from the fixed 62-character alphabet. randomCharacters asks uniformIndex
 * for one index per character, and uniformIndex repeats draws from the caller's source until an
 * index is free of bias.
 */
#include "platform/PasswordSuggestion.h"

namespace {
// GCC and Clang give 64x64 -> 128-bit products through this type.
__extension__ using Uint128 = unsigned __int128;
} // namespace

const QString& PasswordSuggestion::alphabet() {
    static const QString characters =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890");
    return characters;
}

std::optional<quint64> PasswordSuggestion::uniformIndex(quint64 bound, const RandomSource& draw) {
    // 2^64 mod bound, computed in 64 bits as (2^64 - bound) mod bound.
    const quint64 threshold = (0 - bound) % bound;
    for (;;) {
        const std::optional<quint64> value = draw();
        if (!value) {
            return std::nullopt;
        }
        const Uint128 product = static_cast<Uint128>(*value) * bound;
        const auto low = static_cast<quint64>(product);
        if (low >= threshold) {
            // The high half is floor(value * bound / 2^64), which always lies in 0 to bound - 1.
            return static_cast<quint64>(product >> 64);
        }
    }
}

std::optional<QString> PasswordSuggestion::randomCharacters(int count, const RandomSource& draw) {
    const QString& characters = alphabet();
    QString result;
    result.reserve(count);
    // A count of zero or less returns an empty string without drawing.
    for (int i = 0; i < count; ++i) {
        const std::optional<quint64> index = uniformIndex(static_cast<quint64>(characters.size()), draw);
        if (!index) {
            // One failed draw throws away the characters already picked.
            return std::nullopt;
        }
        result.append(characters.at(static_cast<qsizetype>(*index)));
    }
    return result;
}
