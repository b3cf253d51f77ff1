#pragma once

#include <QString>

// Programs started when the user logs in. An item is named by an identifier (the
// launcher's: BundleIdentifier + ".launcher"); success means the item is now in the
// requested state.
class LoginItems {
public:
    virtual ~LoginItems() = default;

    // Adds (enabled) or removes the login item; true when the request took effect.
    virtual bool setEnabled(const QString& identifier, bool enabled) = 0;
    virtual bool isEnabled(const QString& identifier) const = 0;
};
