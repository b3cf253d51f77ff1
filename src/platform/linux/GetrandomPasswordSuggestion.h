#pragma once

#include "platform/PasswordSuggestion.h"

// Strong passwords in the usual form of desktop password suggestions: three groups of six
// characters from the 62-character alphabet joined by hyphens ("abcDE1-fGh2ij-KLm3no"),
// about 107 bits of entropy, drawn from the kernel's random source (getrandom(2)).
class GetrandomPasswordSuggestion final : public PasswordSuggestion {
public:
    std::optional<QString> suggestedPassword() override;

    // One 64-bit number from getrandom(2); none when the kernel cannot give one.
    static std::optional<quint64> drawKernelRandom();

    static constexpr int GroupCount = 3;
    static constexpr int GroupLength = 6;
};
