#include "protection/PasswordGenerator.h"

#include <QRandomGenerator>

namespace {
std::optional<quint64> systemDraw() {
    // QRandomGenerator::system() reads the kernel's random source (getrandom on Linux).
    return QRandomGenerator::system()->generate64();
}
} // namespace

QString PasswordGenerator::generate(PasswordSuggestion* service) {
    if (service != nullptr) {
        std::optional<QString> password = service->suggestedPassword();
        if (password && !password->isEmpty()) {
            return *password;
        }
    }
    // No service, or it could not make a password: an empty password would be saved as a
    // protected entry and put on the clipboard, so the fallback makes one instead.
    return fallbackPassword();
}

QString PasswordGenerator::fallbackPassword(const PasswordSuggestion::RandomSource& draw) {
    const PasswordSuggestion::RandomSource source =
        draw ? draw : PasswordSuggestion::RandomSource(&systemDraw);
    return PasswordSuggestion::randomCharacters(FallbackLength, source).value_or(QString());
}
