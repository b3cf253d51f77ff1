#pragma once

#include "preferences/VLPreferences.h"

#include <QObject>

#include <memory>

class QMenu;
class QSystemTrayIcon;

// The tray item and its menu: the title with the version, "show clipboards" with the
// show-history shortcut, "preferences...", "sync with cloud" (with cloud sync on), "rate app!"
// (until rated in this version) and "quit". The choices come out as signals; rating is
// handled here.
class TrayMenu final : public QObject {
    Q_OBJECT
public:
    TrayMenu(UserSettings& settings, AppStatusStore& appDefaults, QObject* parent = nullptr);
    ~TrayMenu() override;

    // Builds the menu and shows the tray item (once more when called again).
    void setup();
    // The "show clipboards" item names the stored show-history shortcut.
    void updateShowClipboardsTitle();
    // Remembers the rating for this version, opens the rating page and drops the menu item.
    void rateApp();

    QMenu* menu() const { return m_menu.get(); }

Q_SIGNALS:
    void showClipboardsChosen();
    void preferencesChosen();
    void syncChosen();
    void quitChosen();
    // The menu is about to open.
    void aboutToShow();

private:
    UserSettings& m_settings;
    AppStatusStore& m_appDefaults;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_item;
};
