/*
 * Writes and removes XDG autostart desktop entries that start the launcher program at login.
 * setEnabled turns the identifier into a path under the autostart folder and either deletes that
 * file or writes the text that desktopEntry builds around the program launcherProgram resolves.
 * isEnabled only checks whether the file exists, so any file with that name counts as enabled,
 * whatever it contains.
 */
#include "platform/linux/XdgAutostartLoginItems.h"

#include "config/BuildConfig.h"
#include "platform/Log.h"
#include "platform/XdgPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString launcherName = QStringLiteral("zeraz-launcher");

// Quotes one argument of a desktop entry's Exec line: inside double
// quotes, backslash, double quote, backtick and dollar get a backslash; a literal percent
// is doubled. The whole value is then a desktop "string", whose own escape doubles each
// backslash again.
QString execArgument(const QString& argument) {
    // Trace for the argument a"b%: the loop gives a\"b%%, the quotes give "a\"b%%", and the last
    // step doubles the backslash to give "a\\"b%%".
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        // A percent is not backslash-escaped but doubled, because a lone percent in Exec would be
        // read as a field code.
        if (c == QLatin1Char('%')) {
            quoted += QLatin1Char('%');
        }
        quoted += c;
    }
    // The surrounding quotes are added after the loop, so they are not escaped themselves.
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    return quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

} // namespace

XdgAutostartLoginItems::XdgAutostartLoginItems(QString launcherProgram)
    : m_launcherProgram(std::move(launcherProgram)) {}

QString XdgAutostartLoginItems::autostartDirectory() {
    return XdgPaths::configHome() + QStringLiteral("/autostart");
}

QString XdgAutostartLoginItems::entryPath(const QString& identifier) {
    return autostartDirectory() + QLatin1Char('/') + identifier + QStringLiteral(".desktop");
}

QByteArray XdgAutostartLoginItems::desktopEntry(const QString& program) {
    QString entry;
    entry += QStringLiteral("[Desktop Entry]\n");
    entry += QStringLiteral("Type=Application\n");
    entry += QStringLiteral("Name=zeraz\n");
    entry += QStringLiteral("Comment=Starts the zeraz clipboard history at login\n");
    entry += QStringLiteral("Exec=") + execArgument(program) + QLatin1Char('\n');
    // The application's icon, installed under its bundle identifier.
    entry += QStringLiteral("Icon=") + QString::fromLatin1(BuildConfig::BundleIdentifier) + QLatin1Char('\n');
    entry += QStringLiteral("Terminal=false\n");
    // NoDisplay keeps the entry out of application menus while autostart still runs it.
    entry += QStringLiteral("NoDisplay=true\n");
    entry += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return entry.toUtf8();
}

// The explicit path wins. Otherwise the launcher beside the running binary is used if it is
// executable, and then the one found on PATH.
QString XdgAutostartLoginItems::launcherProgram() const {
    if (!m_launcherProgram.isEmpty()) {
        return m_launcherProgram;
    }
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + launcherName;
    if (QFileInfo(beside).isExecutable()) {
        return beside;
    }
    const QString found = QStandardPaths::findExecutable(launcherName);
    // If no launcher is found on PATH, the bare name is written, and the PATH at login decides
    // what runs.
    return found.isEmpty() ? launcherName : found;
}

bool XdgAutostartLoginItems::setEnabled(const QString& identifier, bool enabled) {
    const QString path = entryPath(identifier);
    if (!enabled) {
        // Disabling an entry that is not there succeeds, so disabling twice is not an error.
        if (!QFileInfo::exists(path)) {
            return true;
        }
        if (!QFile::remove(path)) {
            Log::print(QStringLiteral("Could not remove the autostart entry ") + path);
            return false;
        }
        return true;
    }
    // The folder must exist before QSaveFile can create its temporary file next to the entry.
    if (!QDir().mkpath(autostartDirectory())) {
        Log::print(QStringLiteral("Could not create the autostart folder ") + autostartDirectory());
        return false;
    }
    QSaveFile file(path);
    // The short-circuit means commit runs only after a good write. An entry is therefore replaced
    // whole or not at all, and an uncommitted QSaveFile drops its temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(desktopEntry(launcherProgram())) < 0 ||
        !file.commit()) {
        Log::print(QStringLiteral("Could not write the autostart entry ") + path);
        return false;
    }
    return true;
}

bool XdgAutostartLoginItems::isEnabled(const QString& identifier) const {
    return QFileInfo::exists(entryPath(identifier));
}
