#pragma once

#include <QString>
#include <QStringList>

// Where the application keeps the user's data and finds the files it ships.
namespace AppLocations {

// The one application id: desktop file, icon, AppStream file and the data folders.
QString applicationId();

// $XDG_DATA_HOME/<id>, by default ~/.local/share/<id>: the user's database lives here.
QString userDataFolder();

// Folders that may hold the shipped files, in the order they are searched: the program's folder
// (build tree, portable copy), then the installed data folder <prefix>/share/<id>, found from the
// executable's place first so that a moved installation keeps working.
QStringList resourceFolders(const QString& programFolder);

// The first folder of resourceFolders() holding `relativePath`, ending with '/'; the program's
// folder when none does (the error then names the file where it was expected).
QString resourceFolder(const QString& programFolder, const QString& relativePath);

// The folder of the shipped templates, language files and pictures, ending with '/': the first
// of resourceFolders() that holds them (they are always installed together).
QString sharedFiles(const QString& programFolder);

} // namespace AppLocations
