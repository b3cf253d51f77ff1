#pragma once

// Whether this process may observe keys typed in other applications (global key
// monitors). On X11 that is the case when the server offers XInput 2 raw events.
class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;

    virtual bool isProcessTrusted() const = 0;
};
