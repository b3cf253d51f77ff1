#pragma once

#include "preferences/VLPreferences.h"
#include "settings/SettingsServices.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QSlider;
class CloudAccountController;
class SegmentedControl;
namespace Ui {
class SettingsViewController;
}

// The settings screen. Every control writes its preference at once and announces the change
// with a signal, for the part of the application that must react; there is no apply step.
class SettingsViewController final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsViewController(SettingsServices services, QWidget* parent = nullptr);
    ~SettingsViewController() override;

    // The show-history presets, segment by segment: key code and modifier flags.
    struct Preset {
        int keyCode;
        int modifierFlags;
    };
    static const Preset presets[4];

    // Actions of the controls; each receives the control that sent it.
    void handleClose(QAbstractButton* sender);
    void handleLaunchAtStartup(QAbstractButton* sender);
    void handleButKeyboardNavigation(QAbstractButton* sender);
    void handleButPasteAutomatically(QAbstractButton* sender);
    void handleButRequestAccessibility(QAbstractButton* sender);
    void handleInstallScript(QAbstractButton* sender);
    void handleShortcutSegmentedControl(SegmentedControl* sender);
    void handleCopyMethodSegmentedControl(SegmentedControl* sender);
    void handleHistorySlider(QSlider* sender);
    void handleCacheSlider(QSlider* sender);
    void handleButIcloud(QAbstractButton* sender);

    // Fills every control from the preferences and the permissions.
    void updateControls();
    void updateShortcuts();

    // The alert texts shown while the copy keystroke cannot be watched.
    static QString accessibilityAlertMessage();
    static QString accessibilityAlertInformativeText();

    // False while the screen waits for an answer to its alert: it must stay open until then.
    bool canClose() const { return !m_alertOpen; }

Q_SIGNALS:
    // The back button: the user wants the history popup instead.
    void closeRequested();
    // The show-history shortcut changed.
    void hotkeyChanged();
    // The copy detection method changed, or whether it can watch the copy keystroke.
    void copyMethodChanged();
    // A full sync run is due (sync was switched, or the account changed with sync on).
    void cloudSyncRequested();
    // The cloud account (server, user, password) changed: connect anew.
    void cloudAccountChanged();
    // A setting that the popup reads when it is built changed: a cached popup is stale.
    void popupSettingsChanged();
    // canClose() changed.
    void closableChanged(bool closable);

protected:
    void changeEvent(QEvent* event) override;

private:
    void connectActions();
    void updatePasteScriptStatus();
    void askForAccessibility(std::function<void()> continuation);
    void setAlertOpen(bool open);

    std::unique_ptr<Ui::SettingsViewController> m_ui;
    SettingsServices m_services;
    UserSettings m_settings;
    AppStatusStore m_appDefaults;
    std::unique_ptr<CloudAccountController> m_cloudAccount;
    bool m_alertOpen = false;
    // The session's lines (SettingsServices::Session), shown only when there is something to say.
    class QLabel* m_sessionNote = nullptr;
    class QLabel* m_showHistoryNote = nullptr;
    class CaptureSettingsBox* m_captureSettings = nullptr;
};
