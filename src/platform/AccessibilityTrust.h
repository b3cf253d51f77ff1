#pragma once

// Whether this process may observe keys typed in other applications (global key
// monitors). On X11 that is the case when the server offers XInput 2 raw events.
class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;

    virtual bool isProcessTrusted() const = 0;

    // The trust the application uses (set at start-up; tests set an in-memory one).
    // Without one, the process counts as not trusted.
    static AccessibilityTrust* shared();
    static void setShared(AccessibilityTrust* trust);
    static bool isTrusted() { return shared() != nullptr && shared()->isProcessTrusted(); }
};
