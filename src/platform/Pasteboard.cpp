/*
 * Keeps the process-wide general pasteboard in a function-local static; general() returns null
 * until setGeneral.
 */
#include "platform/Pasteboard.h"

namespace {
Pasteboard*& generalInstance() {
    static Pasteboard* instance = nullptr;
    return instance;
}
} // namespace

Pasteboard* Pasteboard::general() {
    return generalInstance();
}

void Pasteboard::setGeneral(Pasteboard* pasteboard) {
    generalInstance() = pasteboard;
}
