#pragma once

#include <QString>

#include <functional>
#include <optional>

// The platform's strong-password service: suggests a random password for a new secret.
class PasswordSuggestion {
public:
    // A source of uniformly distributed 64-bit numbers.
    using RandomSource = std::function<std::optional<quint64>()>;

    virtual ~PasswordSuggestion() = default;

    // A fresh random password, or none when the service cannot make one (no secure
    // randomness available).
    virtual std::optional<QString> suggestedPassword() = 0;

    // The 62 characters passwords are made of, in this order.
    static const QString& alphabet();

    // An index from 0 to `bound` - 1, uniform for uniform draws: the draw times `bound` as a
    // 128-bit product, high half as the index, drawing again while the low half is below
    // 2^64 mod `bound` (the values that would make some indexes more likely). None when the
    // source fails. `bound` must be at least 1.
    static std::optional<quint64> uniformIndex(quint64 bound, const RandomSource& draw);

    // `count` characters of the alphabet, each picked uniformly; none when the source fails.
    static std::optional<QString> randomCharacters(int count, const RandomSource& draw);
};
