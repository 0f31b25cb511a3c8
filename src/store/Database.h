#pragma once

#include "common/ThulError.h"
#include "store/DatabaseLocation.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <functional>
#include <vector>

class DatabaseError : public ThulError {
public:
    using ThulError::ThulError;
};

// Shows that the application is busy while a database command runs; the UI supplies the
// pointer shape, the store only says when.
class BusyIndicator {
public:
    virtual ~BusyIndicator() = default;
    virtual void beginBusy() = 0;
    virtual void endBusy() = 0;
};

// The Firebird connection: by default the embedded engine inside this process opens a plain
// file; a location "host[/port]:path" opens a database on a server instead.
class Database {
public:
    static inline const QString UserName = QStringLiteral("sysdba");
    static inline const QString Password = QStringLiteral("plowhinge");
    static inline const QString DriverName = QStringLiteral("QIBASE");
    static inline const QString FileName = QStringLiteral("VKDBASE.fb");

    explicit Database(const QString& connectionName = QStringLiteral("thul"));
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A file path, or "host[/port]:path-or-alias" for a server.
    void setDatabaseName(const QString& location);
    QString databaseName() const { return m_path; }
    const DatabaseLocation& location() const { return m_location; }
    // For a server only; without them the user and password come from the environment.
    void setCredentials(const DatabaseCredentials& credentials) { m_credentials = credentials; }
    // What every server connection uses when it was given none of its own (settings, prompt).
    static void setDefaultCredentials(const DatabaseCredentials& credentials);
    static DatabaseCredentials defaultCredentials();

    // Throws DatabaseError naming the file (or server) and the reason; never creates a file.
    void open();
    // After the link to a server broke (a stopped server, a lost network), the next statement
    // opens a new connection first; the statement that met the break has failed and said so.
    bool connectionLost() const { return m_lost; }
    // Throws the statement's error as a DatabaseError, noting a broken server link on the way.
    [[noreturn]] void failStatement(const class QSqlError& error);
    [[noreturn]] void failText(const QString& reason);
    void close();
    bool isOpen() const;

    QSqlDatabase connection() const;
    // The batch now running, -1 outside one. The driver ties a prepared statement to the
    // transaction it was prepared in, so a statement may be reused only within its batch.
    int batchId() const { return m_inBatch ? m_batchId : -1; }
    QString connectionName() const { return m_connectionName; }

    void setBusyIndicator(BusyIndicator* indicator) { m_busy = indicator; }

    // Runs before the connection closes, for whoever holds a transaction of its own on it.
    void addCloseHook(const void* owner, std::function<void()> hook);
    void removeCloseHook(const void* owner);

    // Runs one statement in a transaction of its own and commits it before returning, so every
    // change is durable once the call is back. readResult, when given, reads the statement's
    // result (a procedure's outputs) before the commit. Throws DatabaseError.
    void exec(const QString& sql, const QVariantList& params = {},
        const std::function<void(QSqlQuery&)>& readResult = {});
    // The same for a statement prepared once and run many times (the import's procedures).
    void execPrepared(QSqlQuery& query, const QVariantList& params,
        const std::function<void(QSqlQuery&)>& readResult = {});

    // Groups the statements run through exec() while it lives into one transaction, committed by
    // commit(); one failing statement is undone alone by the engine and the others stay. Without
    // commit() the group is rolled back. Used only where the import stores one object's readings.
    class Batch {
    public:
        explicit Batch(Database& db);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        void commit(); // throws DatabaseError

    private:
        Database& m_db;
        bool m_open = false;
    };

    // While it lives, a statement that waits longer than the limit for a row another connection
    // holds locked is cancelled and fails with a "row busy" message instead of waiting for ever
    // (the driver's transactions wait without a limit). Only for statements that touch a few
    // rows: a long statement that is merely working would be cancelled the same way.
    class LockWaitLimit {
    public:
        LockWaitLimit(Database& db, int milliseconds);
        ~LockWaitLimit();
        LockWaitLimit(const LockWaitLimit&) = delete;
        LockWaitLimit& operator=(const LockWaitLimit&) = delete;

    private:
        Database& m_db;
        int m_previous;
    };
    static constexpr int RowLockWaitMs = 5000;

    // Holds the busy pointer for its lifetime; nests.
    class BusyScope {
    public:
        explicit BusyScope(const Database& db);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        BusyIndicator* m_busy;
    };

private:
    void reconnectIfLost();

    QString m_connectionName;
    QString m_path;
    DatabaseLocation m_location;
    DatabaseCredentials m_credentials;
    bool m_lost = false;
    int m_lockWaitMs = 0;
    BusyIndicator* m_busy = nullptr;
    bool m_inBatch = false;
    int m_batchId = 0;
    std::vector<std::pair<const void*, std::function<void()>>> m_closeHooks;
};

QString errorText(const class QSqlError& error);

// The engine's text of a failure, or, when the text shows that the file itself is damaged (pages
// that fail their checks, or that look encrypted), a message that says so, names the file and
// the steps that save what can be saved; the engine's text follows for the expert.
QString failureText(const QString& engineText, const QString& databasePath);
