#include "paste/SandboxedAppleScript.h"

#include "config/BuildConfig.h"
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
    process->setStandardErrorFile(QProcess::nullDevice());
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
    process->start(QIODevice::NotOpen);
}

QString SandboxedAppleScript::pasteScriptInstallCommand() {
    const QString folder = QStringLiteral("\"${XDG_DATA_HOME:-$HOME/.local/share}/") +
                           QString::fromLatin1(BuildConfig::BundleIdentifier) +
                           QStringLiteral("/Application Scripts\"");
    const QString file = QStringLiteral("\"${XDG_DATA_HOME:-$HOME/.local/share}/") +
                         QString::fromLatin1(BuildConfig::BundleIdentifier) +
                         QStringLiteral("/Application Scripts/paste.sh\"");
    return QStringLiteral("mkdir -p -m 700 ") + folder +
           QStringLiteral(" && printf '#!/bin/sh\\nexec xdotool key --clearmodifiers ctrl+v\\n' > ") + file +
           QStringLiteral(" && chmod 700 ") + file;
}
