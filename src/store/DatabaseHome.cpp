/*
 * Decides which database the program opens, trying in order the command line, the environment
 * variable, a server named in the settings file, a portable file beside the program, and a file in
 * the user's data folder. That last one, when missing, is made by copying the empty database
 * shipped with the program. Files named by the first two sources must exist, while server
 * locations pass unchecked. The settings branch also installs the shared default credentials on
 * Database, which its later connection uses. description() tells users the same order.
 */
#include "store/DatabaseHome.h"

#include "common/AppLocations.h"
#include "store/Database.h"
#include "store/DatabaseLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <cerrno>
#include <unistd.h>

namespace {

// A relative name, joined to whichever resource folder holds it.
const QString ShippedName = QStringLiteral("database/") + Database::FileName;

// where names the source in the error; a file found is returned as an absolute path.
QString existing(const QString& file, const QString& where)
{
    // A server's database is checked by the server when the program connects.
    if (DatabaseLocation::parse(file).isServer())
        return file;
    QFileInfo info(file);
    if (!info.exists())
        throw DatabaseError(
            QStringLiteral("The database \"%1\" (%2) does not exist.").arg(file, where));
    return info.absoluteFilePath();
}

} // namespace

QString DatabaseHome::shippedDatabase(const QString& programFolder)
{
    return AppLocations::resourceFolder(programFolder, ShippedName) + ShippedName;
}

QString DatabaseHome::choose(
    const QString& commandLineFile, const QString& programFolder, const QString& settingsFile)
{
    if (!commandLineFile.isEmpty())
        return existing(commandLineFile, QStringLiteral("--database"));
    const QString fromEnvironment = qEnvironmentVariable(EnvironmentVariable);
    if (!fromEnvironment.isEmpty())
        return existing(fromEnvironment, QString::fromLatin1(EnvironmentVariable));
    // A missing settings file, or one without a Server value, falls through to the local files.
    if (!settingsFile.isEmpty() && QFileInfo::exists(settingsFile)) {
        QSettings settings(settingsFile, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Database"));
        const QString server = settings.value(QStringLiteral("Server")).toString().trimmed();
        if (!server.isEmpty()) {
            DatabaseLocation where;
            where.host = server;
            where.port = settings.value(QStringLiteral("Port"), -1).toInt();
            where.path = settings.value(QStringLiteral("Path")).toString().trimmed();
            if (where.path.isEmpty())
                throw DatabaseError(QStringLiteral("The settings file \"%1\" names the database "
                                                   "server \"%2\" but no Path of the database "
                                                   "on it ([Database] Path=...).")
                                        .arg(settingsFile, server));
            DatabaseCredentials credentials;
            credentials.user = settings.value(QStringLiteral("User")).toString().trimmed();
            credentials.password
                = passwordFromSources(settings.value(QStringLiteral("PasswordFile")).toString());
            Database::setDefaultCredentials(credentials);
            // The location is returned as text for Database::setDatabaseName to parse again.
            return where.text();
        }
    }

    // The portable copy is used only if it already exists; nothing is created beside the program.
    const QString portable = QDir(programFolder).filePath(Database::FileName);
    if (QFileInfo::exists(portable))
        return QFileInfo(portable).absoluteFilePath();

    const QString folder = AppLocations::userDataFolder();
    const QString file = folder + QLatin1Char('/') + Database::FileName;
    if (QFileInfo::exists(file))
        return file;
    const QString shipped = shippedDatabase(programFolder);
    if (!QFileInfo::exists(shipped))
        throw DatabaseError(QStringLiteral("The empty database that comes with the program is "
                                           "missing (\"%1\"); the installation is incomplete.")
                                .arg(shipped));
    if (!QDir().mkpath(folder))
        throw DatabaseError(QStringLiteral("Cannot create the folder \"%1\".").arg(folder));
    // Copied under a name of this process's own, so that an interrupted copy is never taken for a
    // database; then linked to the final name, which fails instead of replacing a database that
    // another program started at the same moment has made (and may already be writing to).
    const QString part
        = file + QStringLiteral(".part-") + QString::number(QCoreApplication::applicationPid());
    // Clears what a run with the same process id may have left.
    QFile::remove(part);
    bool made = QFile::copy(shipped, part)
        && QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner)
        && ::link(QFile::encodeName(part).constData(), QFile::encodeName(file).constData()) == 0;
    // errno is saved before QFile::remove can change it. A failure counts as success only when it
    // says EEXIST and the database now exists, meaning another program made it first and its file
    // is used.
    const int error = errno;
    // The part name is removed in every case; after a successful link the final name still holds
    // the data.
    QFile::remove(part);
    if (!made && !(error == EEXIST && QFileInfo::exists(file)))
        throw DatabaseError(
            QStringLiteral("Cannot create the database \"%1\" from \"%2\".").arg(file, shipped));
    return file;
}

QString DatabaseHome::description()
{
    // %1 is the environment variable's name, %2 the database file name, %3 the user data folder.
    return QStringLiteral(
        "The measurements are kept in one database file, the first of:\n"
        "  1. the file given with --database FILE,\n"
        "  2. the file named by the environment variable %1,\n"
        "  3. %2 beside the program (a portable copy),\n"
        "  4. %3/%2, created on first start from the empty database that comes with the "
        "program.\n"
        "An older database is upgraded after a copy of it is kept as %2.bak-<version>.\n"
        "--database and %1 may also name a database on a Firebird server shared by several "
        "PCs, as host[/port]:path-or-alias (or the settings file's [Database] section: Server, "
        "Port, Path, User, PasswordFile); the password comes from THUL_DB_PASSWORD, from the "
        "PasswordFile (readable by you alone), or is asked for at start; the user from "
        "THUL_DB_USER or User.")
        .arg(QString::fromLatin1(EnvironmentVariable), Database::FileName,
            AppLocations::userDataFolder());
}
