#pragma once

#include "common/ThulError.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <functional>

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

// The embedded Firebird connection. The engine runs inside this process: the database is a
// plain file path and there is no server.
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

    void setDatabaseName(const QString& path);
    QString databaseName() const { return m_path; }

    // Throws DatabaseError naming the file and the reason; never creates a file.
    void open();
    void close();
    bool isOpen() const;

    QSqlDatabase connection() const;
    QString connectionName() const { return m_connectionName; }

    void setBusyIndicator(BusyIndicator* indicator) { m_busy = indicator; }

    // Runs one statement in a transaction of its own and commits it before returning, so every
    // change is durable once the call is back. readResult, when given, reads the statement's
    // result (a procedure's outputs) before the commit. Throws DatabaseError.
    void exec(const QString& sql, const QVariantList& params = {},
        const std::function<void(QSqlQuery&)>& readResult = {});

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
    QString m_connectionName;
    QString m_path;
    BusyIndicator* m_busy = nullptr;
};

QString errorText(const class QSqlError& error);
