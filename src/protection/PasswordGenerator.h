#pragma once

#include "platform/PasswordSuggestion.h"

#include <QString>

// Makes the random passwords of the protected category: the platform's strong-password
// suggestion when there is one, otherwise 8 characters of the 62-character alphabet.
class PasswordGenerator final {
public:
    static constexpr int FallbackLength = 8;

    // `service` null: the platform has none, the fallback makes the password.
    static QString generate(PasswordSuggestion* service);

    // 8 characters, each picked uniformly from the alphabet with draws from `draw`
    // (default: the system's secure random source).
    static QString fallbackPassword(const PasswordSuggestion::RandomSource& draw = {});
};
