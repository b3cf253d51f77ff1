/*
 * Connects to the signals of a window controller's settings view. For each signal it appends the
 * name of the AppShell operation that answers it, and it also tracks the closable state. watch
 * should be called once per controller: calling it twice makes every signal record twice.
 * popupSettingsChanged is only counted in popupReleases and never appears in calls.
 */
#pragma once

#include "settings/SettingsViewController.h"
#include "settings/SettingsWindowController.h"

#include <QObject>
#include <QStringList>

// Records what the settings screen asks of the application, in the order it asks, under the
// names of the application's operations that answer it.
class SettingsSignalRecorder final {
public:
    void watch(SettingsWindowController& controller) {
        SettingsViewController* screen = controller.contentViewController();
        // Builds a slot that appends the given name. Only the pointer to call is captured, so the
        // argument must be a string that outlives the connection, such as the literals used here.
        const auto record = [this](const char* call) {
            return [this, call] {
                calls << QString::fromLatin1(call);
            };
        };
        QObject::connect(screen, &SettingsViewController::closeRequested, record("showClipboards"));
        QObject::connect(screen, &SettingsViewController::hotkeyChanged, record("setupPaste"));
        QObject::connect(screen, &SettingsViewController::copyMethodChanged, record("setupCopy"));
        QObject::connect(screen, &SettingsViewController::cloudSyncRequested, record("syncWithCloud"));
        QObject::connect(screen, &SettingsViewController::cloudAccountChanged, record("reconfigureCloud"));
        QObject::connect(screen, &SettingsViewController::popupSettingsChanged, [this] { ++popupReleases; });
        // Keeps the latest closable value so tests can poll canCloseSettings, and logs it in calls
        // in order with the other requests.
        QObject::connect(screen, &SettingsViewController::closableChanged, [this](bool closable) {
            m_canCloseSettings = closable;
            calls << (closable ? QStringLiteral("canCloseSettings=true")
                               : QStringLiteral("canCloseSettings=false"));
        });
    }

    bool canCloseSettings() const { return m_canCloseSettings; }

    QStringList calls;
    int popupReleases = 0;

private:
    bool m_canCloseSettings = true;
};
