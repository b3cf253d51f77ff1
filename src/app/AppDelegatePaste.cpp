// Placeholder until the show-history shortcut lands: no paste trigger yet.
#include "app/AppDelegate.h"

void AppDelegate::setupPaste() {
    m_paste.reset();
    updateShowClipboardsTitle();
}
