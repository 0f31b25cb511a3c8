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

void Database::addCloseHook(const void* owner, std::function<void()> hook)
{
    m_closeHooks.emplace_back(owner, std::move(hook));
}

void Database::removeCloseHook(const void* owner)
{
    std::erase_if(m_closeHooks, [owner](const auto& h) { return h.first == owner; });
}

void Database::close()
{
    for (const auto& hook : m_closeHooks)
        hook.second();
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
    QSqlDatabase db = connection();
    if (!db.isOpen())
        throw DatabaseError(QStringLiteral("The database is not open."));
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw DatabaseError(errorText(q.lastError()));
    execPrepared(q, params, readResult);
}

void Database::execPrepared(
    QSqlQuery& q, const QVariantList& params, const std::function<void(QSqlQuery&)>& readResult)
{
    QSqlDatabase db = connection();
    if (!db.isOpen())
        throw DatabaseError(QStringLiteral("The database is not open."));
    auto run = [&] {
        for (int i = 0; i < params.size(); ++i)
            q.bindValue(i, params.at(i));
        if (!q.exec())
            throw DatabaseError(errorText(q.lastError()));
        if (readResult)
            readResult(q);
        q.finish();
    };
    // A batch belongs to a longer command that shows the busy pointer itself.
    if (m_inBatch) {
        run();
        return;
    }
    BusyScope busy(*this);
    // Firebird's driver does not commit an EXECUTE PROCEDURE by itself: every statement gets
    // its own transaction, committed here.
    if (!db.transaction())
        throw DatabaseError(errorText(db.lastError()));
    try {
        run();
    } catch (...) {
        q.finish();
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        QString reason = errorText(db.lastError());
        db.rollback();
        throw DatabaseError(reason);
    }
}

Database::Batch::Batch(Database& db)
    : m_db(db)
{
    QSqlDatabase c = db.connection();
    if (!c.isOpen())
        throw DatabaseError(QStringLiteral("The database is not open."));
    if (!c.transaction())
        throw DatabaseError(errorText(c.lastError()));
    m_open = true;
    m_db.m_inBatch = true;
    ++m_db.m_batchId;
}

Database::Batch::~Batch()
{
    if (m_open)
        m_db.connection().rollback();
    m_db.m_inBatch = false;
}

void Database::Batch::commit()
{
    m_db.m_inBatch = false;
    m_open = false;
    QSqlDatabase c = m_db.connection();
    if (!c.commit()) {
        QString reason = errorText(c.lastError());
        c.rollback();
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
