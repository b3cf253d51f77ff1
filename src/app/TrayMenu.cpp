/*
 * Builds the tray icon and its menu from the settings, turns menu choices into this object's
 * signals and handles rating itself. setup may run again: it drops the old icon before replacing
 * the menu, then names the shortcut on the "show clipboards" item, which updateShowClipboardsTitle
 * can redo on its own.
 */
#include "app/TrayMenu.h"

#include "app/AppDelegate.h"
#include "config/BuildConfig.h"
#include "platform/Log.h"
#include "presentation/Icons.h"
#include "shortcuts/Shortcut.h"

#include <QAction>
#include <QCursor>
#include <QDesktopServices>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QUrl>

#include <algorithm>

namespace {
// rateApp finds the rate item again by this exact text, so the title and that search must stay
// identical.
const QString RateAppTitle = QStringLiteral("rate app!");
// Index of "show clipboards": the disabled title is always added first, at index 0.
constexpr int ShowClipboardsPosition = 1;
} // namespace

TrayMenu::TrayMenu(UserSettings& settings, AppStatusStore& appDefaults, QObject* parent)
    : QObject(parent), m_settings(settings), m_appDefaults(appDefaults) {}

// The item goes before its menu.
TrayMenu::~TrayMenu() {
    m_item.reset();
    m_menu.reset();
}

void TrayMenu::setup() {
    Icons::initResources();
    // The old icon holds the old menu as its context menu, so it goes before m_menu is replaced
    // below.
    m_item.reset();

    m_menu = std::make_unique<QMenu>();
    QAction* title = m_menu->addAction(QStringLiteral("zeraz ") + AppDelegate::appVersion());
    title->setEnabled(false);
    m_menu->addAction(QStringLiteral("show clipboards"), this, &TrayMenu::showClipboardsChosen);
    m_menu->addAction(QStringLiteral("preferences..."), this, &TrayMenu::preferencesChosen);
    if (m_settings.getBool(UserPreferences::icloud)) {
        // The cloud is the user's own CouchDB here, not a vendor's service.
        m_menu->addAction(QStringLiteral("sync with cloud"), this, &TrayMenu::syncChosen);
    }
    // The rated flag is kept per version, so each new version offers the item again until it is
    // rated.
    if (!m_appDefaults.getBool(AppStatus::isAppRated, AppDelegate::appVersion())) {
        m_menu->addAction(RateAppTitle, this, &TrayMenu::rateApp);
    }
    m_menu->addAction(QStringLiteral("quit"), this, &TrayMenu::quitChosen);
    connect(m_menu.get(), &QMenu::aboutToShow, this, &TrayMenu::aboutToShow);

    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Static, so a missing tray is logged once per process however often setup runs; the icon
        // is still created below.
        static bool said = false;
        if (!said) {
            said = true;
            Log::print(QStringLiteral("No system tray available: zeraz runs without its tray icon; "
                                      "open the history with the show-history shortcut"));
        }
    }
    m_item = std::make_unique<QSystemTrayIcon>(Icons::statusBarIcon());
    m_item->setToolTip(QStringLiteral("zeraz"));
    m_item->setContextMenu(m_menu.get());
    // A click on the icon opens the menu, as the right click does.
    connect(m_item.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger && m_menu) {
                    m_menu->popup(QCursor::pos());
                }
            });
    m_item->show();

    updateShowClipboardsTitle();
}

void TrayMenu::updateShowClipboardsTitle() {
    // There is no menu before setup, or too few actions: nothing to rename.
    if (!m_menu || m_menu->actions().size() <= ShowClipboardsPosition) {
        return;
    }
    // Negative stored values are clamped to 0 before the unsigned conversion, so a stored -1
    // becomes 0 instead of wrapping to a huge value.
    const Shortcut shortcut(quint64(std::max(0, m_settings.getInt(UserPreferences::pasteKey))),
                            quint64(std::max(0, m_settings.getInt(UserPreferences::pasteModifierKey))));
    m_menu->actions()
        .at(ShowClipboardsPosition)
        ->setText(QStringLiteral("show clipboards    ") + shortcut.modifierFlagsString() +
                  shortcut.keyCodeString());
}

void TrayMenu::rateApp() {
    m_appDefaults.setValue(true, AppStatus::isAppRated, AppDelegate::appVersion());
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(BuildConfig::RateUrl)));
    if (m_menu) {
        for (QAction* action : m_menu->actions()) {
            // Only the first item with the rate title is removed; deleteLater is used because
            // rateApp runs from that very action's trigger.
            if (action->text() == RateAppTitle) {
                m_menu->removeAction(action);
                action->deleteLater();
                break;
            }
        }
    }
}
