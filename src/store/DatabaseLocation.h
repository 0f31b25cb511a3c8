#pragma once

#include <QString>

// Where the measurements live: a file opened by the embedded engine in this process, or a
// database on a Firebird server shared by several PCs ("host[/port]:path-or-alias").
struct DatabaseLocation {
    QString host; // empty for the embedded file
    int port = -1; // -1: the server's default port
    QString path; // file path, or the path or alias on the server

    bool isServer() const { return !host.isEmpty(); }
    // The form the user writes, and the one shown in the title and in messages.
    QString text() const;

    // A string that names an existing local file is always that file, even with a colon in it.
    static DatabaseLocation parse(const QString& text);
};

// Who connects to a server, and with which password.
struct DatabaseCredentials {
    QString user;
    QString password;
};

// The password's sources, in order: the environment variable, then a file that only its owner
// may read. A file others can read is refused (DatabaseError, saying why) rather than used,
// since it would hand the password to every user of the machine. Returns an empty string when
// no source gives one, so the caller may prompt.
inline constexpr const char* PasswordVariable = "THUL_DB_PASSWORD";
inline constexpr const char* UserVariable = "THUL_DB_USER";
QString passwordFromSources(const QString& passwordFile);
