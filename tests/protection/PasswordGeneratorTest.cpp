#include "protection/PasswordGenerator.h"

#include "platform/linux/GetrandomPasswordSuggestion.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <array>
#include <deque>

namespace {

// Pearson's chi-square statistic of character counts against a uniform distribution
// over the 62-character alphabet.
double chiSquare(const std::array<qint64, 62>& counts) {
    qint64 total = 0;
    for (qint64 c : counts) {
        total += c;
    }
    const double expected = static_cast<double>(total) / 62.0;
    double statistic = 0;
    for (qint64 c : counts) {
        statistic += (c - expected) * (c - expected) / expected;
    }
    return statistic;
}

// With 61 degrees of freedom the statistic exceeds 110 with probability about 1e-4; a
// biased mapping (e.g. plain modulo over a small range, or an off-by-one) goes far beyond.
constexpr double ChiSquareBound = 110.0;

void countCharacters(const QString& text, std::array<qint64, 62>& counts) {
    for (QChar c : text) {
        const qsizetype index = PasswordSuggestion::alphabet().indexOf(c);
        ASSERT_GE(index, 0) << "character outside the alphabet";
        ++counts[static_cast<size_t>(index)];
    }
}

struct ScriptedSource {
    std::deque<quint64> values;
    int draws = 0;
    std::optional<quint64> operator()() {
        ++draws;
        if (values.empty()) {
            return std::nullopt;
        }
        const quint64 v = values.front();
        values.pop_front();
        return v;
    }
};

TEST(PasswordSuggestionTest, AlphabetIsTheSixtyTwoCharactersInOrder) {
    EXPECT_EQ(PasswordSuggestion::alphabet(),
              QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890"));
}

TEST(PasswordSuggestionTest, UniformIndexTakesTheHighHalfAndRejectsTheBiasedLowValues) {
    // 2^64 mod 62 = 16: products whose low half is below 16 are drawn again.
    const quint64 threshold = 16;
    struct Case {
        std::deque<quint64> draws;
        quint64 index;
        int drawsUsed;
    };
    const quint64 max = ~quint64(0);
    const std::array<Case, 5> cases{{
        {{0, 1}, 0, 2},                          // 0*62 low 0 < 16: rejected; 1*62 low 62: index 0
        {{max}, 61, 1},                          // the largest draw maps to the last index
        {{(quint64(1) << 63) + 1}, 31, 1},       // just past one half: the middle
        {{max / 62 + 1}, 1, 1},                  // first draw of index 1 (low half 46)
        {{0, 0, (quint64(1) << 63) + 1}, 31, 3}, // repeated rejections
    }};
    for (const Case& c : cases) {
        ScriptedSource source{c.draws};
        const auto index = PasswordSuggestion::uniformIndex(62, std::ref(source));
        ASSERT_TRUE(index.has_value());
        EXPECT_EQ(*index, c.index);
        EXPECT_EQ(source.draws, c.drawsUsed);
    }
    // The exact boundary: products are even, so the low halves 14 (rejected) and 16
    // (accepted) sit on either side of it. x = k / 31 modulo 2^64 gives x * 62 = 2k.
    quint64 inverse31 = 31; // Newton's iteration for the inverse of 31 modulo 2^64
    for (int i = 0; i < 6; ++i) {
        inverse31 *= 2 - 31 * inverse31;
    }
    ASSERT_EQ(inverse31 * 31, quint64(1));
    for (const auto& [k, drawsUsed] : {std::pair<quint64, int>{7, 2}, {8, 1}}) {
        const quint64 x = k * inverse31;
        ASSERT_EQ(x * 62, 2 * k);
        ScriptedSource source{{x, max}};
        PasswordSuggestion::uniformIndex(62, std::ref(source));
        EXPECT_EQ(source.draws, drawsUsed) << "low half " << 2 * k << ", threshold " << threshold;
    }
}

TEST(PasswordSuggestionTest, FailingSourceYieldsNone) {
    ScriptedSource empty;
    EXPECT_EQ(PasswordSuggestion::randomCharacters(8, std::ref(empty)), std::nullopt);
}

TEST(PasswordGeneratorTest, FallbackHasEightAlphabetCharactersUniformlyDistributed) {
    std::array<qint64, 62> counts{};
    QSet<QString> seen;
    constexpr int Draws = 20000;
    for (int i = 0; i < Draws; ++i) {
        const QString password = PasswordGenerator::fallbackPassword();
        ASSERT_EQ(password.size(), 8);
        countCharacters(password, counts);
        seen.insert(password);
    }
    EXPECT_EQ(seen.size(), Draws) << "successive passwords differ";
    EXPECT_LT(chiSquare(counts), ChiSquareBound);
}

TEST(PasswordGeneratorTest, SuggestionHasThreeHyphenatedGroupsUniformlyDistributed) {
    GetrandomPasswordSuggestion service;
    const QRegularExpression format(QStringLiteral("^[a-zA-Z0-9]{6}-[a-zA-Z0-9]{6}-[a-zA-Z0-9]{6}$"));
    std::array<qint64, 62> counts{};
    QSet<QString> seen;
    constexpr int Draws = 10000;
    for (int i = 0; i < Draws; ++i) {
        const std::optional<QString> password = service.suggestedPassword();
        ASSERT_TRUE(password.has_value());
        ASSERT_TRUE(format.match(*password).hasMatch()) << password->size();
        countCharacters(QString(*password).remove(QLatin1Char('-')), counts);
        seen.insert(*password);
    }
    EXPECT_EQ(seen.size(), Draws);
    EXPECT_LT(chiSquare(counts), ChiSquareBound);
}

TEST(PasswordGeneratorTest, UsesTheServiceAndFallsBackWhenItHasNothing) {
    struct FixedService final : PasswordSuggestion {
        std::optional<QString> answer;
        std::optional<QString> suggestedPassword() override { return answer; }
    };
    FixedService service;
    service.answer = QStringLiteral("abcdef-ghijkl-mnopqr");
    EXPECT_EQ(PasswordGenerator::generate(&service), QStringLiteral("abcdef-ghijkl-mnopqr"));

    service.answer.reset();
    EXPECT_EQ(PasswordGenerator::generate(&service).size(), 8);
    service.answer = QString();
    EXPECT_EQ(PasswordGenerator::generate(&service).size(), 8);

    EXPECT_EQ(PasswordGenerator::generate(nullptr).size(), 8);
    GetrandomPasswordSuggestion system;
    EXPECT_EQ(PasswordGenerator::generate(&system).size(), 20);
}

} // namespace
