/*
 * Wraps one named Qt Firebird connection, either the embedded engine opening a file or a server,
 * and turns engine failures into messages a user can act on. Each statement run through exec or
 * execPrepared gets a transaction of its own, retried on update conflicts and committed before
 * returning, unless a Batch is alive, whose single transaction the statement then joins. When a
 * server link breaks, failText marks it lost and the next connection() reopens it, changing the
 * batch id so statements prepared earlier are not reused. A LockWaitLimit makes each statement run
 * under a CancelWatch thread that cancels it past the limit, and BusyScope brackets commands with
 * the busy indicator.
 */
#include "store/Database.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>

#include <ibase.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Returns just one text when the other is empty or the database text already contains the
// driver's; otherwise the driver text comes first and the database text follows on a new line.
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

QString failureText(const QString& engineText, const QString& databasePath)
{
    // The engine's words for pages that are not what they should be.
    static const QRegularExpression damage(
        QStringLiteral("missing crypt plugin|file appears corrupt|checksum error|wrong page type|"
                       "page \\d+ is of wrong type|consistency check|bugcheck|corrupt"),
        QRegularExpression::CaseInsensitiveOption);
    // Any case-insensitive match replaces the text with the damage message, which keeps the
    // engine's text at its end.
    if (!damage.match(engineText).hasMatch())
        return engineText;
    return QStringLiteral("The database \"%1\" is damaged: part of its measurements cannot be "
                          "read.\nClose the program and keep a copy of the file as it is. Then "
                          "check and mend the copy with the database's validation "
                          "(gfix -validate -full), or back it up and restore it (gbak -backup "
                          "-ignore, then gbak -create), or go back to your last backup of the "
                          "file.\n\n%2")
        .arg(databasePath, engineText);
}

Database::Database(const QString& connectionName)
    : m_connectionName(connectionName)
{
}

Database::~Database()
{
    // close() runs the close hooks and closes the link; the name is then dropped from Qt's
    // registry so another Database may use it.
    close();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

void Database::setDatabaseName(const QString& location)
{
    m_path = location;
    // The raw text is kept for messages; the parsed location is what open() connects with.
    m_location = DatabaseLocation::parse(location);
}

namespace {

// True when any phrase appears anywhere in the text, ignoring case.
bool mentions(const QString& text, std::initializer_list<const char*> phrases)
{
    for (const char* phrase : phrases)
        if (text.contains(QLatin1String(phrase), Qt::CaseInsensitive))
            return true;
    return false;
}

// The engine's texts for a link that broke under a running connection.
bool isConnectionLost(const QString& reason)
{
    return mentions(reason,
        { "connection shutdown", "connection lost", "Error writing data to the connection",
            "Error reading data from the connection", "Unable to complete network request",
            "connection rejected", "Connection reset" });
}

// Why a server refused to open the database, in words a user can act on.
QString serverReason(const DatabaseLocation& where, const QString& user, const QString& reason)
{
    // The groups are tried in order and the first match wins. The port shown is 3050 when the
    // location gives none (0 or less).
    if (mentions(reason,
            { "Unable to complete network request", "Failed to establish a connection",
                "Connection refused", "Name or service not known", "No route to host" }))
        return QStringLiteral("The database server \"%1\" cannot be reached: it is not running, "
                              "or the network or a firewall blocks port %2.\n%3")
            .arg(where.host, where.port > 0 ? QString::number(where.port) : QStringLiteral("3050"),
                reason);
    if (mentions(reason, { "user name and password are not defined", "login" }))
        return QStringLiteral("The server \"%1\" refused the user name \"%2\" or its password.\n%3")
            .arg(where.host, user, reason);
    if (mentions(reason, { "I/O error", "No such file", "not a valid database", "not found" }))
        return QStringLiteral(
            "The server \"%1\" has no database \"%2\" (check the path or alias).\n%3")
            .arg(where.host, where.path, reason);
    if (mentions(reason, { "no permission" }))
        return QStringLiteral("The user \"%1\" may not use this database on the server.\n%2")
            .arg(user, reason);
    return reason;
}

// Cancels the connection's running statement when it has not finished within the limit.
class CancelWatch {
public:
    CancelWatch(const QSqlDatabase& db, int milliseconds)
    {
        // A limit of 0 or less, the default outside a LockWaitLimit, starts no thread, so fired()
        // stays false.
        if (milliseconds <= 0)
            return;
        // Without a handle of the expected type there is nothing to cancel, and the statement runs
        // without a limit.
        QVariant handle = db.driver()->handle();
        // The driver hands out the client library's attachment handle (a plain unsigned int).
        if (!handle.isValid() || handle.metaType() != QMetaType::fromType<isc_db_handle>())
            return;
        isc_db_handle dbHandle = *static_cast<const isc_db_handle*>(handle.constData());
        // The thread waits up to the limit; it returns quietly if the destructor set m_done in
        // time, otherwise it raises a cancel on the attachment so the running exec fails. It uses
        // this, so the destructor must join it before the members go.
        m_thread = std::thread([this, dbHandle, milliseconds] {
            std::unique_lock lock(m_mutex);
            if (m_cv.wait_for(
                    lock, std::chrono::milliseconds(milliseconds), [this] { return m_done; }))
                return;
            ISC_STATUS_ARRAY status;
            isc_db_handle h = dbHandle;
            fb_cancel_operation(status, &h, fb_cancel_raise);
            m_fired = true;
        });
    }
    ~CancelWatch()
    {
        // No thread was started, so there is nothing to stop.
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard lock(m_mutex);
            // Set under the mutex so the waiting predicate cannot miss it between its check and
            // its wait.
            m_done = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    bool fired() const { return m_fired; }
    CancelWatch(const CancelWatch&) = delete;
    CancelWatch& operator=(const CancelWatch&) = delete;

private:
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    std::atomic<bool> m_fired = false;
};

QString rowBusyText(int milliseconds)
{
    // Whole seconds by integer division: 5000 ms reads 5, 1500 ms reads 1.
    return QStringLiteral("The row is busy: another user or program has been changing it for %1 "
                          "seconds and still holds it. Nothing was changed here; try again in a "
                          "moment.")
        .arg(milliseconds / 1000);
}

} // namespace

namespace {
DatabaseCredentials& sharedCredentials()
{
    // A function-local static: one set shared by every Database object, made on first use.
    static DatabaseCredentials credentials;
    return credentials;
}
} // namespace

void Database::setDefaultCredentials(const DatabaseCredentials& credentials)
{
    sharedCredentials() = credentials;
}

DatabaseCredentials Database::defaultCredentials() { return sharedCredentials(); }

// The previous limit is saved and restored by the destructor, so nested limits unwind in order.
Database::LockWaitLimit::LockWaitLimit(Database& db, int milliseconds)
    : m_db(db)
    , m_previous(db.m_lockWaitMs)
{
    db.m_lockWaitMs = milliseconds;
}

Database::LockWaitLimit::~LockWaitLimit() { m_db.m_lockWaitMs = m_previous; }

void Database::open()
{
    // The busy pointer shows for the whole open, and ends when it throws too.
    BusyScope busy(*this);
    // Every failure names m_path, the location as the user gave it.
    auto fail = [this](const QString& reason) {
        throw DatabaseError(
            QStringLiteral("Cannot open the database \"%1\".\n%2").arg(m_path, reason));
    };
    if (!QSqlDatabase::isDriverAvailable(DriverName))
        fail(QStringLiteral("The Firebird database driver (Qt plugin QIBASE) is not installed."));
    // A server checks its own files; only the embedded engine's file is checked here.
    if (!m_location.isServer()) {
        QFileInfo file(m_path);
        // Checked here so that a missing file gets a plain reason and nothing is ever created.
        if (!file.exists())
            fail(QStringLiteral("The file does not exist."));
        if (!file.isReadable())
            fail(QStringLiteral("The file cannot be read (permission denied)."));
    }

    // Reuses a connection already registered under this name, as on a reconnect, without opening
    // it yet.
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
        ? QSqlDatabase::database(m_connectionName, false)
        : QSqlDatabase::addDatabase(DriverName, m_connectionName);
    // The embedded engine uses the fixed constants. A server takes the first non-empty value of
    // the object's own credentials, the environment and the shared defaults; the user falls back
    // to SYSDBA, while the password may stay empty.
    QString user = UserName;
    QString password = Password;
    if (m_location.isServer()) {
        user = m_credentials.user;
        if (user.isEmpty())
            user = qEnvironmentVariable(UserVariable);
        if (user.isEmpty())
            user = sharedCredentials().user;
        if (user.isEmpty())
            user = QStringLiteral("SYSDBA");
        password = m_credentials.password;
        if (password.isEmpty())
            password = qEnvironmentVariable(PasswordVariable);
        if (password.isEmpty())
            password = sharedCredentials().password;
    }
    db.setHostName(m_location.host);
    db.setPort(m_location.port);
    db.setDatabaseName(m_location.path);
    db.setUserName(user);
    db.setPassword(password);
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open()) {
        QString reason = errorText(db.lastError());
        fail(m_location.isServer() ? serverReason(m_location, user, reason) : reason);
    }
    // Only a successful open clears the lost mark.
    m_lost = false;
}

void Database::reconnectIfLost()
{
    if (!m_lost)
        return;
    m_lost = false; // open() below asks for no connection, but a failure sets it again
    close();
    ++m_batchId; // statements prepared on the old connection are gone with it
    try {
        open();
    } catch (...) {
        m_lost = true;
        throw;
    }
}

void Database::failStatement(const QSqlError& error) { failText(errorText(error)); }

// Only a server link can be marked lost; every other text goes through failureText. Both paths
// throw.
void Database::failText(const QString& reason)
{
    if (m_location.isServer() && isConnectionLost(reason)) {
        m_lost = true;
        throw DatabaseError(QStringLiteral("The connection to the database server \"%1\" was "
                                           "lost; the last command was not stored. The next "
                                           "command connects again.\n%2")
                                .arg(m_location.host, reason));
    }
    throw DatabaseError(failureText(reason, m_path));
}

void Database::addCloseHook(const void* owner, std::function<void()> hook)
{
    // An owner may add several hooks; removeCloseHook drops all of them.
    m_closeHooks.emplace_back(owner, std::move(hook));
}

void Database::removeCloseHook(const void* owner)
{
    std::erase_if(m_closeHooks, [owner](const auto& h) { return h.first == owner; });
}

void Database::close()
{
    // Hooks run in the order they were added, on every close, open or not, and stay registered
    // afterwards.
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
    // Every statement asks for the connection first, so this is where a broken server link is
    // mended before the next command uses it.
    if (m_lost)
        const_cast<Database*>(this)->reconnectIfLost();
    // false: hand out the connection without opening it.
    return QSqlDatabase::database(m_connectionName, false);
}

void Database::exec(const QString& sql, const QVariantList& params,
    const std::function<void(QSqlQuery&)>& readResult)
{
    QSqlDatabase db = connection();
    if (!db.isOpen())
        throw DatabaseError(QStringLiteral("The database is not open."));
    QSqlQuery q(db);
    // A failed prepare throws here, so execPrepared never sees an unprepared query.
    if (!q.prepare(sql))
        failStatement(q.lastError());
    execPrepared(q, params, readResult);
}

void Database::execPrepared(
    QSqlQuery& q, const QVariantList& params, const std::function<void(QSqlQuery&)>& readResult)
{
    QSqlDatabase db = connection();
    if (!db.isOpen())
        throw DatabaseError(QStringLiteral("The database is not open."));
    // Binds params by position from 0, runs the statement under the watch, and lets readResult
    // read outputs before finish() releases them.
    auto run = [&] {
        for (int i = 0; i < params.size(); ++i)
            q.bindValue(i, params.at(i));
        bool ran = false, cancelled = false;
        {
            // The watch's block ends before the errors are checked, so its thread is stopped by
            // then.
            CancelWatch watch(db, m_lockWaitMs);
            ran = q.exec();
            cancelled = watch.fired();
        }
        // A cancel by the watch gives the row-busy message instead of the engine's text.
        if (!ran && cancelled)
            throw DatabaseError(rowBusyText(m_lockWaitMs));
        if (!ran)
            failStatement(q.lastError());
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
    for (int attempt = 1;; ++attempt) {
        if (!db.transaction())
            failStatement(db.lastError());
        try {
            run();
            break;
        } catch (const DatabaseError& e) {
            // The statement is finished before the rollback so its open result does not hold the
            // transaction.
            q.finish();
            db.rollback();
            // Another connection changed the same rows and committed while this statement waited
            // for them; its snapshot cannot update them, a new transaction can.
            if (attempt < 3 && e.message().contains(QLatin1String("update conflicts")))
                continue;
            throw;
        } catch (...) {
            q.finish();
            db.rollback();
            throw;
        }
    }
    // A failed commit is rolled back before throwing.
    if (!db.commit()) {
        QSqlError error = db.lastError();
        db.rollback();
        failStatement(error);
    }
}

Database::Batch::Batch(Database& db)
    : m_db(db)
{
    // connection() reconnects a lost server link first.
    QSqlDatabase c = db.connection();
    if (!c.isOpen())
        throw DatabaseError(QStringLiteral("The database is not open."));
    if (!c.transaction())
        db.failStatement(c.lastError());
    m_open = true;
    m_db.m_inBatch = true;
    // A new id on each batch, so statements prepared in an earlier batch's transaction are not
    // reused.
    ++m_db.m_batchId;
}

Database::Batch::~Batch()
{
    // Without commit() the whole group is undone; the batch flag is cleared in either case.
    if (m_open)
        m_db.connection().rollback();
    m_db.m_inBatch = false;
}

void Database::Batch::commit()
{
    // Both flags are cleared before committing, so after a failed commit, which rolls back here,
    // the destructor does not roll back again and later statements run on their own.
    m_db.m_inBatch = false;
    m_open = false;
    QSqlDatabase c = m_db.connection();
    if (!c.commit()) {
        QSqlError error = c.lastError();
        c.rollback();
        m_db.failStatement(error);
    }
}

// The indicator pointer is taken at construction; with none set nothing is shown. Any nesting
// count is left to the indicator.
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
