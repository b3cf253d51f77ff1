/*
 * Reports accessibility trust from a flag that the test controls; it is untrusted unless
 * constructed with true or changed through setTrusted.
 */
#pragma once

#include "platform/AccessibilityTrust.h"

// Trust decided by the test.
class InMemoryAccessibilityTrust final : public AccessibilityTrust {
public:
    explicit InMemoryAccessibilityTrust(bool trusted = false) : m_trusted(trusted) {}
    bool isProcessTrusted() const override { return m_trusted; }
    void setTrusted(bool trusted) { m_trusted = trusted; }

private:
    bool m_trusted;
};
