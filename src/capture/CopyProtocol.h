#pragma once

#include <functional>

// A copy detector: tells its owner that the user may have copied something.
class CopyProtocol {
public:
    using Callback = std::function<void()>;

    virtual ~CopyProtocol() = default;

    const Callback& onCopy() const { return m_onCopy; }
    void setOnCopy(Callback onCopy) { m_onCopy = std::move(onCopy); }

    // Ends detection; afterwards the detector never calls onCopy again.
    virtual void stop() = 0;

protected:
    void notifyCopy() const {
        if (m_onCopy) {
            m_onCopy();
        }
    }

private:
    Callback m_onCopy;
};
