/*
 * Holds one process-wide cloud pointer; setShared never deletes it, and null clears it.
 */
#include "presentation/logic/ClipboardCloud.h"

namespace {
ClipboardCloud* sharedCloud = nullptr;
}

ClipboardCloud* ClipboardCloud::shared() {
    return sharedCloud;
}

void ClipboardCloud::setShared(ClipboardCloud* cloud) {
    sharedCloud = cloud;
}
