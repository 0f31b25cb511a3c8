#pragma once

#include <QString>

// Which database file the application works on.
//   1. the file given on the command line (--database FILE),
//   2. else the file named by the environment variable THUL_DATABASE,
//   3. else VKDBASE.fb in the program's folder when one lies there (a portable copy),
//   4. else VKDBASE.fb in the user's data folder, created on first use as a copy of the empty
//      database that the program ships (database/VKDBASE.fb among its resources).
// The first two must exist: a mistyped name gets an error, not a new empty database. Either may
// name a database on a Firebird server instead, as "host[/port]:path-or-alias"; so may the
// [Database] section of the settings file (Server, Port, Path, User, PasswordFile), which comes
// after them and before the files.
namespace DatabaseHome {

inline constexpr char EnvironmentVariable[] = "THUL_DATABASE";

// Throws DatabaseError when the chosen file is missing or the user's copy cannot be made.
// settingsFile, when given, is read for a [Database] section naming a server.
QString choose(const QString& commandLineFile, const QString& programFolder,
    const QString& settingsFile = QString());

// Where the empty database shipped with the program lies, found like the other resources.
QString shippedDatabase(const QString& programFolder);

// One line per rule above, for --help.
QString description();

} // namespace DatabaseHome
