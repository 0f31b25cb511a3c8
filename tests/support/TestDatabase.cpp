/*
 * Gives each test a writable copy of the fresh database. With no server folder set, the copy sits
 * in the object's own temporary folder; otherwise it is placed under a unique name in the server's
 * data folder, the login goes into the environment, and path() becomes a loopback "host/port:file"
 * location.
 */
#include "support/TestDatabase.h"

#include "store/DatabaseLocation.h"

#include <QDir>
#include <QFile>
#include <QUuid>

QString TestDatabase::freshDatabasePath() { return QStringLiteral(THUL_FRESH_DB); }

QString TestDatabase::serverFolder() { return qEnvironmentVariable("THUL_TEST_SERVER_DIR"); }

TestDatabase::TestDatabase()
{
    const QString server = serverFolder();
    if (server.isEmpty()) {
        // Without a temporary folder, m_valid stays false and path() is empty.
        if (!m_dir.isValid())
            return;
        m_path = m_dir.filePath(QStringLiteral("VKDBASE.fb"));
        m_valid = QFile::copy(freshDatabasePath(), m_path);
        if (m_valid)
            QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
        return;
    }
    // The same tests once more over the private server the test run started: a copy of the
    // fresh database in the server's data folder, reached through the loopback port.
    QFile portFile(server + QStringLiteral("/port"));
    QFile passwordFile(server + QStringLiteral("/sysdba.password"));
    if (!portFile.open(QIODevice::ReadOnly) || !passwordFile.open(QIODevice::ReadOnly))
        return;
    const QString port = QString::fromLatin1(portFile.readAll()).trimmed();
    qputenv(PasswordVariable, passwordFile.readAll().trimmed());
    qputenv(UserVariable, "SYSDBA");
    // A UUID file name keeps repeated or parallel tests from sharing one server file.
    m_serverFile = QDir(server).filePath(
        QStringLiteral("data/%1.fb").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    m_valid = QFile::copy(freshDatabasePath(), m_serverFile);
    if (m_valid)
        QFile::setPermissions(m_serverFile, QFile::ReadOwner | QFile::WriteOwner);
    m_path = QStringLiteral("127.0.0.1/%1:%2").arg(port, m_serverFile);
}

TestDatabase::~TestDatabase()
{
    // The local copy goes away with m_dir, so only a server copy is removed by hand.
    if (!m_serverFile.isEmpty())
        QFile::remove(m_serverFile);
}
