#include "settings/SettingsServices.h"

#include "config/BuildConfig.h"
#include "platform/InstallPaths.h"
#include "paste/SandboxedAppleScript.h"
#include "platform/LoginItems.h"
#include "platform/linux/XdgAutostartLoginItems.h"
#include "protection/KeychainWrapper.h"
#include "shortcuts/Shortcut.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace {

// The key texts of the presets for when no keyboard layout can be read.
QString presetKeyText(int keyCode) {
    switch (keyCode) {
    case 9:
        return QStringLiteral("V");
    case 10:
        return QStringLiteral("§");
    case 50:
        return QStringLiteral("`");
    default:
        return QString();
    }
}

LoginItems* standardLoginItems() {
    if (LoginItems* items = LoginItems::standard()) {
        return items;
    }
    static XdgAutostartLoginItems autostart;
    return &autostart;
}

} // namespace

SettingsServices SettingsServices::standard() {
    SettingsServices services;
    services.shortcutLabel = [](int keyCode, int modifierFlags) -> QString {
        const Shortcut shortcut(static_cast<quint64>(keyCode), static_cast<quint64>(modifierFlags));
        QString key = shortcut.keyCodeString();
        if (key.isEmpty()) {
            key = presetKeyText(keyCode);
        }
        return shortcut.modifierFlagsString() + key;
    };
    services.isPasteScriptInstalled = [] {
        return SandboxedAppleScript().isPasteScriptInstalled();
    };
    services.openUrl = [](const QUrl& url) {
        QDesktopServices::openUrl(url);
    };
    services.readSecret = [](const QString& key) {
        return KeychainWrapper::sharedStore().readString(key);
    };
    services.writeSecret = [](const QString& value, const QString& key) {
        return KeychainWrapper::sharedStore().writeString(value, key);
    };
    services.removeSecret = [](const QString& key) {
        return KeychainWrapper::sharedStore().removeItem(key);
    };
    services.loginItems = standardLoginItems();
    services.releaseCachedPopup = [] {
    };
    return services;
}

QUrl SettingsServices::pasteScriptHelpUrl() {
    const QString configured = QString::fromUtf8(BuildConfig::PasteScriptHelpUrl);
    if (!configured.isEmpty()) {
        return QUrl(configured);
    }
    // The page installed with this program; without it, the product's web page.
    const QString page = InstallPaths::documentationFile(QStringLiteral("paste-script.html"));
    return page.isEmpty() ? QUrl(QString::fromUtf8(BuildConfig::RateUrl)) : QUrl::fromLocalFile(page);
}
