#include "settings/SettingsServices.h"

#include "config/BuildConfig.h"
#include "platform/InstallPaths.h"
#include "shortcuts/Shortcut.h"

#include <QCoreApplication>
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

} // namespace

QString SettingsServices::presetLabel(int keyCode, int modifierFlags) {
    const Shortcut shortcut(static_cast<quint64>(keyCode), static_cast<quint64>(modifierFlags));
    QString key = shortcut.keyCodeString();
    if (key.isEmpty()) {
        key = presetKeyText(keyCode);
    }
    return shortcut.modifierFlagsString() + key;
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
