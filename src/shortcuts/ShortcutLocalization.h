#pragma once

#include <QString>

// The shortcut library's user texts, looked up by their English text. A key the table
// lacks yields "XXX", so a missing translation is easy to spot.
class ShortcutLocalization final {
public:
    // `comment` is the note for translators; it does not change the result.
    static QString localized(const QString& key, const char* comment = nullptr);
};
