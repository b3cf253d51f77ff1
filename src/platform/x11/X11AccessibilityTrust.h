#pragma once

#include "platform/AccessibilityTrust.h"

// Trusted when the X server lets this client observe raw key events (XInput 2).
class X11AccessibilityTrust final : public AccessibilityTrust {
public:
    bool isProcessTrusted() const override;
};
