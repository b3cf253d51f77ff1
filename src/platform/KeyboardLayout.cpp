#include "platform/KeyboardLayout.h"

namespace {
KeyboardLayout*& currentInstance() {
    static KeyboardLayout* instance = nullptr;
    return instance;
}
} // namespace

KeyboardLayout* KeyboardLayout::current() {
    return currentInstance();
}

void KeyboardLayout::setCurrent(KeyboardLayout* layout) {
    currentInstance() = layout;
}
