/*
 * One process-wide runner pointer: null until setShared stores it; shared returns it.
 */
#include "presentation/logic/PasteScriptRunner.h"

namespace {
PasteScriptRunner* sharedRunner = nullptr;
}

PasteScriptRunner* PasteScriptRunner::shared() {
    return sharedRunner;
}

void PasteScriptRunner::setShared(PasteScriptRunner* runner) {
    sharedRunner = runner;
}
