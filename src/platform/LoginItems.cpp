/*
 * Keeps the process-wide login-items service in a function-local static; standard() returns null
 * until setStandard.
 */
#include "platform/LoginItems.h"

namespace {
LoginItems*& standardInstance() {
    static LoginItems* instance = nullptr;
    return instance;
}
} // namespace

LoginItems* LoginItems::standard() {
    return standardInstance();
}

void LoginItems::setStandard(LoginItems* items) {
    standardInstance() = items;
}
