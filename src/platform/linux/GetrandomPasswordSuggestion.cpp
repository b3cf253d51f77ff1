/*
 * Builds the password from GroupCount groups from randomCharacters, each fed with 64-bit numbers
 * read from getrandom. If any draw fails, the whole suggestion is dropped instead of returning a
 * partial one.
 */
#include "platform/linux/GetrandomPasswordSuggestion.h"

#include <QStringList>

#include <cerrno>
#include <sys/random.h>

std::optional<quint64> GetrandomPasswordSuggestion::drawKernelRandom() {
    quint64 value = 0;
    auto* bytes = reinterpret_cast<char*>(&value);
    size_t filled = 0;
    // getrandom may return fewer bytes than asked, so the loop keeps filling the rest; an
    // interrupted call is retried.
    while (filled < sizeof(value)) {
        const ssize_t got = getrandom(bytes + filled, sizeof(value) - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        filled += static_cast<size_t>(got);
    }
    return value;
}

std::optional<QString> GetrandomPasswordSuggestion::suggestedPassword() {
    QStringList groups;
    for (int i = 0; i < GroupCount; ++i) {
        const std::optional<QString> group = randomCharacters(GroupLength, &drawKernelRandom);
        if (!group) {
            return std::nullopt;
        }
        groups.append(*group);
    }
    return groups.join(QLatin1Char('-'));
}
