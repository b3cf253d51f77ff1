#pragma once

#include "platform/SessionEvents.h"

// Sleep and wake sent by the test.
class InMemorySessionEvents final : public SessionEvents {
    Q_OBJECT
public:
    using SessionEvents::SessionEvents;
    void sleep() { Q_EMIT screensDidSleep(); }
    void wake() { Q_EMIT screensDidWake(); }
};
