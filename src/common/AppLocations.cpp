/*
 * Works out where the user's data lives and where shipped files are looked for. userDataFolder
 * takes XDG_DATA_HOME when it is absolute and falls back to ~/.local/share. resourceFolders builds
 * an ordered list of candidate folders, each normalised and ending in '/', with duplicates
 * dropped. resourceFolder and sharedFiles walk that list and pick the first folder holding a given
 * file.
 */
#include "common/AppLocations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
}

QString AppLocations::applicationId() { return QStringLiteral(THUL_APP_ID); }

QString AppLocations::userDataFolder()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // The XDG rules ignore a relative path.
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(data + QLatin1Char('/') + applicationId());
}

QStringList AppLocations::resourceFolders(const QString& programFolder)
{
    QStringList folders;
    // Each folder is cleaned and given a trailing slash before the duplicate check, so "/opt/x"
    // and "/opt/x/" count once; the first place a folder was added is kept.
    auto add = [&folders](const QString& folder) {
        const QString f = withSlash(QDir::cleanPath(folder));
        if (!folders.contains(f))
            folders.append(f);
    };
    // Without a QCoreApplication there is no executable folder to ask for, so the folder relative
    // to the executable is skipped.
    const QString exeFolder
        = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    add(programFolder.isEmpty() ? exeFolder : programFolder);
    if (!exeFolder.isEmpty())
        add(exeFolder + QStringLiteral("/" THUL_BIN_TO_DATA "/") + applicationId());
    add(QStringLiteral(THUL_INSTALL_DATA_DIR "/") + applicationId());
    return folders;
}

QString AppLocations::resourceFolder(const QString& programFolder, const QString& relativePath)
{
    const QStringList folders = resourceFolders(programFolder);
    for (const QString& folder : folders) {
        if (QFileInfo::exists(folder + relativePath))
            return folder;
    }
    // When no candidate holds the file, the first is returned. The list is never empty, because
    // the installed data folder is always added.
    return folders.first();
}

QString AppLocations::sharedFiles(const QString& programFolder)
{
    // The English report template is always shipped; its folder holds the rest.
    return resourceFolder(programFolder, QStringLiteral("MervTHULrep_enT.fr3"));
}
