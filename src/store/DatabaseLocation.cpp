/*
 * Turns a location string into a DatabaseLocation and back, and finds a server password. parse
 * keeps any existing local file as a file and otherwise splits off host, optional port and path;
 * text rebuilds that same form. passwordFromSources prefers the environment variable, then reads
 * the first line of a password file that only its owner may access.
 */
#include "store/DatabaseLocation.h"

#include "store/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

QString DatabaseLocation::text() const
{
    if (!isServer())
        return path;
    QString s = host;
    // A port of 0 or below, such as the -1 default, is left out: "db1:/data/x.fb", while port 3051
    // gives "db1/3051:/data/x.fb".
    if (port > 0)
        s += QLatin1Char('/') + QString::number(port);
    return s + QLatin1Char(':') + path;
}

DatabaseLocation DatabaseLocation::parse(const QString& text)
{
    DatabaseLocation location;
    location.path = text;
    if (QFileInfo::exists(text))
        return location;
    // host, an optional /port, then the path or alias; a host holds no slash, so "/a:b" and
    // "dir/a:b" stay file names.
    static const QRegularExpression server(
        QStringLiteral("^([A-Za-z0-9._\\-]+|\\[[0-9A-Fa-f:.]+\\])(?:/(\\d{1,5}))?:(.+)$"));
    QRegularExpressionMatch m = server.match(text);
    if (!m.hasMatch())
        return location;
    location.host = m.captured(1);
    // The port has five digits at most; "db1/3050:meas" gives host db1, port 3050 and path meas.
    location.port = m.captured(2).isEmpty() ? -1 : m.captured(2).toInt();
    location.path = m.captured(3);
    return location;
}

QString passwordFromSources(const QString& passwordFile)
{
    QString fromEnvironment = qEnvironmentVariable(PasswordVariable);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    if (passwordFile.isEmpty())
        return {};
    QByteArray name = QFile::encodeName(passwordFile);
    struct stat st { };
    if (::stat(name.constData(), &st) != 0)
        throw DatabaseError(
            QStringLiteral("The password file \"%1\" does not exist.").arg(passwordFile));
    // Any read, write or execute bit for group or others refuses the file: mode 600 passes, 640
    // does not.
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        throw DatabaseError(QStringLiteral(
            "The password file \"%1\" may be read by other users, so it is not used.\n"
            "Make it readable by you alone: chmod 600 \"%1\"")
                                .arg(passwordFile));
    QFile file(passwordFile);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("The password file \"%1\" cannot be read: %2")
                                .arg(passwordFile, file.errorString()));
    // The first line; an editor's trailing newline is not part of the password.
    QString line = QString::fromUtf8(file.readLine());
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}
