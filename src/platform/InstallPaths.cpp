/*
 * Finds the program's folder and, from it, the documentation folder and the pages inside it. Each
 * step returns empty as soon as the step before it found nothing, so callers check only the final
 * result.
 */
#include "platform/InstallPaths.h"

#include "config/BuildConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString& programDirectoryOverride() {
    static QString folder;
    return folder;
}
} // namespace

void InstallPaths::setProgramDirectoryForTesting(const QString& folder) {
    programDirectoryOverride() = folder;
}

// Order of lookup: the test override first, then the /proc/self/exe link, then Qt's
// applicationDirPath. Qt is asked only when an application object exists.
QString InstallPaths::programDirectory() {
    if (!programDirectoryOverride().isEmpty()) {
        return programDirectoryOverride();
    }
    // On Linux /proc/self/exe links to the running executable; the target is empty when the link
    // cannot be read.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString program = self.symLinkTarget();
    if (!program.isEmpty()) {
        return QFileInfo(program).absolutePath();
    }
    return QCoreApplication::instance() != nullptr ? QCoreApplication::applicationDirPath() : QString();
}

QString InstallPaths::documentationDirectory() {
    const QString program = programDirectory();
    if (program.isEmpty()) {
        return {};
    }
    // The build-configured relative path is joined to the program folder. The canonical path
    // resolves ".." parts and symlinks, and a folder that does not exist gives empty.
    const QFileInfo folder(QDir(program).filePath(QString::fromUtf8(BuildConfig::DocDirFromBinDir)));
    return folder.isDir() ? folder.canonicalFilePath() : QString();
}

QString InstallPaths::documentationFile(const QString& name) {
    const QString folder = documentationDirectory();
    if (folder.isEmpty()) {
        return {};
    }
    const QFileInfo page(QDir(folder).filePath(name));
    // A missing page, or a name that is a directory, gives empty.
    return page.isFile() ? page.absoluteFilePath() : QString();
}
