#pragma once

#include <QPalette>
#include <QString>

// The look shared by the PIN pad and the password strip: round keys, a filled accent for
// the main action, a visible focus ring. Colours are derived from the widget's palette so
// that light and dark themes both read well; sizes are in device-independent pixels, so
// the look scales with the screen's scale factor.
class ProtectionStyle final {
public:
    static QString styleSheet(const QPalette& palette);
};
