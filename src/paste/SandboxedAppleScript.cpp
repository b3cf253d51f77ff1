/*
 * Finds or creates the per-user scripts folder under the XDG data home and works with the paste
 * script inside it. Each member that needs the folder calls scriptsDirectory afresh, so a folder
 * that has gone away is made again. isPasteScriptInstalled checks the script file, and
 * runPasteScript starts the script and does not wait for it; its QProcess deletes itself once the
 * script ends or fails to start. pasteScriptInstallCommand builds a shell command that writes the
 * built-in script text to the same path.
 */
#include "paste/SandboxedAppleScript.h"

#include "config/BuildConfig.h"
#include "paste/PasteScriptText.h"
#include "platform/Log.h"
#include "platform/XdgPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

std::optional<QString> SandboxedAppleScript::scriptsDirectory() const {
    const QString path = XdgPaths::dataHome() + QLatin1Char('/') +
                         QString::fromLatin1(BuildConfig::BundleIdentifier) +
                         QStringLiteral("/Application Scripts/");
    if (QFileInfo(path).isDir()) {
        return path;
    }
    // mkpath also creates missing parent folders. The owner-only permissions are applied only to a
    // folder made here, so an existing one keeps its mode.
    if (!QDir().mkpath(path)) {
        return std::nullopt;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString SandboxedAppleScript::pasteScriptPath(const QString& scriptsDirectory) {
    return QDir(scriptsDirectory).filePath(QString::fromLatin1(PasteScriptName));
}

bool SandboxedAppleScript::isPasteScriptInstalled() const {
    const auto directory = scriptsDirectory();
    if (!directory) {
        return false;
    }
    const QFileInfo script(pasteScriptPath(*directory));
    // The script must be a regular, executable file; a folder, or a file named paste.sh that
    // cannot be executed, counts as not installed.
    return script.isFile() && script.isExecutable();
}

void SandboxedAppleScript::runPasteScript() const {
    const auto directory = scriptsDirectory();
    if (!directory) {
        return;
    }
    // The process object lives until the script ends, so that its end can be reported.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(pasteScriptPath(*directory));
    process->setArguments({});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // What the script says (e.g. which tool to install) goes to zeraz's own error output.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Only a failure to start deletes the process object here, since no finished signal follows
    // that error.
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            Log::print(QStringLiteral("catch"));
            process->deleteLater();
        }
    });
    QObject::connect(
        process, &QProcess::finished, process, [process](int exitCode, QProcess::ExitStatus status) {
            if (status == QProcess::NormalExit) {
                Log::print(QStringLiteral("exit status %1").arg(exitCode));
                Log::print(exitCode == 0
                               ? QString()
                               : QStringLiteral("paste script failed with exit status %1").arg(exitCode));
            } else {
                Log::print(QString());
                Log::print(QStringLiteral("paste script crashed"));
            }
            process->deleteLater();
        });
    // NotOpen leaves the process's own channels unopened: stdin and stdout go to the null device
    // and stderr is forwarded.
    process->start(QIODevice::NotOpen);
}

QString SandboxedAppleScript::pasteScriptInstallCommand() {
    const QString folder = QStringLiteral("\"${XDG_DATA_HOME:-$HOME/.local/share}/") +
                           QString::fromLatin1(BuildConfig::BundleIdentifier) +
                           QStringLiteral("/Application Scripts\"");
    const QString file = QStringLiteral("\"${XDG_DATA_HOME:-$HOME/.local/share}/") +
                         QString::fromLatin1(BuildConfig::BundleIdentifier) +
                         QStringLiteral("/Application Scripts/paste.sh\"");
    // One single-quoted word per line of the script (which has no single quotes).
    QString lines;
    // Example: the text "a\nb\n" splits into "a", "b" and "", giving " 'a' 'b'". printf '%s\n'
    // then writes each word on its own line, so the file ends with exactly one newline.
    const QStringList scriptLines = QString::fromUtf8(PasteScriptText::text).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < scriptLines.size(); ++i) {
        if (i + 1 == scriptLines.size() && scriptLines[i].isEmpty()) {
            break; // the newline that ends the last line
        }
        lines += QStringLiteral(" '") + scriptLines[i] + QLatin1Char('\'');
    }
    // The paths stay double-quoted, so the shell expands XDG_DATA_HOME (or falls back to
    // $HOME/.local/share) and keeps the space in "Application Scripts" inside one word. Each step
    // runs only if the one before succeeded.
    return QStringLiteral("mkdir -p -m 700 ") + folder + QStringLiteral(" && printf '%s\\n'") + lines +
           QStringLiteral(" > ") + file + QStringLiteral(" && chmod 700 ") + file;
}
