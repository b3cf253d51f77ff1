#include "platform/x11/X11AccessibilityTrust.h"

#include "platform/x11/X11Connection.h"

bool X11AccessibilityTrust::isProcessTrusted() const {
    return X11Connection::xinput2Opcode() != 0;
}
