#include "store/Database.h"

#include <QFileInfo>
#include <QSqlError>

QString errorText(const QSqlError& error)
{
    QString db = error.databaseText().trimmed();
    QString driver = error.driverText().trimmed();
    if (db.isEmpty())
        return driver;
    if (driver.isEmpty() || db.contains(driver))
        return db;
    return driver + QLatin1Char('\n') + db;
}

Database::Database(const QString& connectionName)
    : m_connectionName(connectionName)
{
}

Database::~Database()
{
    close();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

void Database::setDatabaseName(const QString& path) { m_path = path; }

void Database::open()
{
    BusyScope busy(*this);
    auto fail = [this](const QString& reason) {
        throw DatabaseError(
            QStringLiteral("Cannot open the database \"%1\".\n%2").arg(m_path, reason));
    };
    if (!QSqlDatabase::isDriverAvailable(DriverName))
        fail(QStringLiteral("The Firebird database driver (Qt plugin QIBASE) is not installed."));
    QFileInfo file(m_path);
    // Checked here so that a missing file gets a plain reason and nothing is ever created.
    if (!file.exists())
        fail(QStringLiteral("The file does not exist."));
    if (!file.isReadable())
        fail(QStringLiteral("The file cannot be read (permission denied)."));

    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
        ? QSqlDatabase::database(m_connectionName, false)
        : QSqlDatabase::addDatabase(DriverName, m_connectionName);
    db.setHostName(QString());
    db.setDatabaseName(m_path);
    db.setUserName(UserName);
    db.setPassword(Password);
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open())
        fail(errorText(db.lastError()));
}

void Database::close()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName)
        && QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

void Database::exec(const QString& sql, const QVariantList& params,
    const std::function<void(QSqlQuery&)>& readResult)
{
    BusyScope busy(*this);
    QSqlDatabase db = connection();
    if (!db.isOpen())
        throw DatabaseError(QStringLiteral("The database is not open."));
    // Firebird's driver does not commit an EXECUTE PROCEDURE by itself: every statement gets
    // its own transaction, committed here.
    if (!db.transaction())
        throw DatabaseError(errorText(db.lastError()));
    QString failure;
    {
        QSqlQuery q(db);
        if (!q.prepare(sql)) {
            failure = errorText(q.lastError());
        } else {
            for (int i = 0; i < params.size(); ++i)
                q.bindValue(i, params.at(i));
            if (!q.exec()) {
                failure = errorText(q.lastError());
            } else if (readResult) {
                try {
                    readResult(q);
                } catch (...) {
                    q.finish();
                    db.rollback();
                    throw;
                }
            }
        }
    }
    if (!failure.isEmpty()) {
        db.rollback();
        throw DatabaseError(failure);
    }
    if (!db.commit()) {
        QString reason = errorText(db.lastError());
        db.rollback();
        throw DatabaseError(reason);
    }
}

Database::BusyScope::BusyScope(const Database& db)
    : m_busy(db.m_busy)
{
    if (m_busy)
        m_busy->beginBusy();
}

Database::BusyScope::~BusyScope()
{
    if (m_busy)
        m_busy->endBusy();
}
