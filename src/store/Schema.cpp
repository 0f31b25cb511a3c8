/*
 * Finds the schema steps and the procedure script in the program's resources, reads a database's
 * version and upgrades an older database step by step. openForUse is the entry point: it opens the
 * file and compares its version with the last step's. It refuses a newer database, an empty one,
 * or an older one on a server; otherwise it copies the file aside, runs apply, and puts the copy
 * back if apply throws. apply runs each step through runScript, which splits the script with
 * SqlScript and starts a new transaction at each COMMIT. It then lays the procedures over the
 * steps and records the version in the same final transaction.
 */
#include "store/Schema.h"

#include "store/Database.h"
#include "store/SqlScript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString VersionTable = QStringLiteral("WERSJA_SCHEMATU");

// A missing resource is reported as DatabaseError, so opening fails with a message like any other
// database fault; the contents are read as UTF-8.
QString readResource(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("The program lacks its database script %1.").arg(path));
    return QString::fromUtf8(f.readAll());
}

// Counts user tables of exactly this name; RDB$SYSTEM_FLAG = 0 leaves out system tables. The
// caller's query object is prepared again on each call.
bool hasTable(QSqlQuery& q, const QString& table)
{
    q.prepare(QStringLiteral(
        "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = ? and RDB$SYSTEM_FLAG = 0"));
    q.addBindValue(table);
    if (!q.exec() || !q.next())
        throw DatabaseError(errorText(q.lastError()));
    return q.value(0).toInt() > 0;
}

// Runs a script in transactions of its own: one from the start, a new one after every COMMIT.
void runScript(QSqlDatabase& c, const QString& script, const QString& what)
{
    const QStringList statements = SqlScript::statements(script);
    // A transaction is open before the first statement, so every statement runs inside one.
    if (!c.transaction())
        throw DatabaseError(errorText(c.lastError()));
    for (const QString& statement : statements) {
        // A COMMIT in the script is not sent as a statement: the connection commits and starts the
        // next transaction, so later statements see the tables created before it.
        if (SqlScript::isCommit(statement)) {
            if (!c.commit() || !c.transaction())
                throw DatabaseError(what + QLatin1Char('\n') + errorText(c.lastError()));
            continue;
        }
        QSqlQuery q(c);
        if (!q.exec(statement)) {
            QString reason = errorText(q.lastError());
            q.finish();
            // Only the work since the last COMMIT is rolled back; earlier parts of the same script
            // stay committed.
            c.rollback();
            throw DatabaseError(what + QLatin1Char('\n') + reason);
        }
    }
}

void commitOrThrow(QSqlDatabase& c, const QString& what)
{
    // A failed commit is rolled back, so the connection is not left with an open transaction.
    if (!c.commit()) {
        QString reason = errorText(c.lastError());
        c.rollback();
        throw DatabaseError(what + QLatin1Char('\n') + reason);
    }
}

// Copies through a temporary name, so that a half-written file never carries the final name.
bool copyWhole(const QString& from, const QString& to)
{
    // The process id in the name keeps two running programs from sharing one temporary file, as in
    // VKDBASE.fb.bak-3.part-1234.
    const QString part
        = to + QStringLiteral(".part-") + QString::number(QCoreApplication::applicationPid());
    // A stale part file is removed first, because QFile::copy does not overwrite an existing file.
    QFile::remove(part);
    if (!QFile::copy(from, part))
        return false;
    // The copy is made owner read-write, so a read-only source still yields a copy that can later
    // be replaced or removed.
    QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner);
    // QFile::rename does not replace an existing file, so the target is removed first.
    QFile::remove(to);
    if (!QFile::rename(part, to)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

} // namespace

QList<Schema::Step> Schema::steps()
{
    // Built once per process from the resource directory and then cached. Files not named as a
    // number, a dash and ".sql" are skipped, and the leading number becomes the version. The list
    // is sorted by number, because name order would put step 10 before step 2.
    static const QList<Step> all = [] {
        QList<Step> list;
        static const QRegularExpression number(QStringLiteral("^(\\d+)-.*\\.sql$"));
        const QDir dir(QStringLiteral(":/database/steps"));
        for (const QString& name :
            dir.entryList({ QStringLiteral("*.sql") }, QDir::Files, QDir::Name)) {
            QRegularExpressionMatch m = number.match(name);
            if (m.hasMatch())
                list.append({ m.captured(1).toInt(), name, readResource(dir.filePath(name)) });
        }
        std::sort(list.begin(), list.end(),
            [](const Step& a, const Step& b) { return a.version < b.version; });
        return list;
    }();
    return all;
}

QString Schema::procedures() { return readResource(QStringLiteral(":/database/procedures.sql")); }

int Schema::currentVersion()
{
    // An empty step list gives version 0.
    const QList<Step> all = steps();
    return all.isEmpty() ? 0 : all.last().version;
}

int Schema::version(Database& db)
{
    QSqlDatabase c = db.connection();
    QSqlQuery q(c);
    // The version table decides when it exists; otherwise the presence of OBIEKTY gives 1 and its
    // absence gives 0.
    if (hasTable(q, VersionTable)) {
        if (!q.exec(QStringLiteral("select max(WERSJA) from WERSJA_SCHEMATU")) || !q.next())
            throw DatabaseError(errorText(q.lastError()));
        // An empty version table yields NULL for max, which is read as 0.
        return q.value(0).toInt();
    }
    return hasTable(q, QStringLiteral("OBIEKTY")) ? 1 : 0;
}

void Schema::apply(Database& db, int from, const QList<Step>& steps, const QString& procedures)
{
    QSqlDatabase c = db.connection();
    if (!c.isOpen())
        throw DatabaseError(QStringLiteral("The database is not open."));
    int to = from;
    // Steps at or below from are skipped, and each remaining step must be exactly one more than
    // the last applied. With from 2 and steps 1, 2 and 4, the loop throws naming step 3 before
    // anything runs.
    for (const Step& step : steps) {
        if (step.version <= from)
            continue;
        if (step.version != to + 1)
            throw DatabaseError(QStringLiteral("Database step %1 is missing.").arg(to + 1));
        runScript(c, step.sql, QStringLiteral("Database step %1 failed:").arg(step.name));
        // Each step is committed before the next one, so a later failure leaves the earlier steps
        // in place; openForUse undoes that by restoring the copy.
        commitOrThrow(c, QStringLiteral("Database step %1 failed:").arg(step.name));
        to = step.version;
    }
    // The procedures and the version number go together, after every table exists.
    runScript(c, procedures, QStringLiteral("Updating the stored procedures failed:"));
    QSqlQuery q(c);
    // The update must touch exactly one row, so a version table with no rows or with several rows
    // fails the upgrade.
    q.prepare(QStringLiteral("update WERSJA_SCHEMATU set WERSJA = ?"));
    q.addBindValue(to);
    if (!q.exec() || q.numRowsAffected() != 1) {
        QString reason = errorText(q.lastError());
        q.finish();
        c.rollback();
        throw DatabaseError(QStringLiteral("Recording the database version failed:\n") + reason);
    }
    q.finish();
    // This commit ends the transaction that the procedure script left open, so its last part and
    // the version number are committed together.
    commitOrThrow(c, QStringLiteral("Updating the stored procedures failed:"));
}

QString Schema::backupPath(const QString& path, int version)
{
    const QString base = path + QStringLiteral(".bak-") + QString::number(version);
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = base + QLatin1Char('.') + QString::number(n);
    return candidate;
}

void Schema::openForUse(
    Database& db, const QString& path, const QList<Step>& steps, const QString& procedures)
{
    db.setDatabaseName(path);
    db.open();
    // The last step's version, or 0 when there are no steps.
    const int known = steps.isEmpty() ? 0 : steps.last().version;
    int found = 0;
    // A failure while reading the version closes the database before the error is passed on.
    try {
        found = version(db);
    } catch (...) {
        db.close();
        throw;
    }
    // Only an up-to-date database stays open at this point; every other path closes it first.
    if (found == known)
        return;
    // Closing here leaves refused databases closed and keeps the file out of use while it is
    // copied.
    db.close();
    if (found > known)
        throw DatabaseError(QStringLiteral(
            "The database \"%1\" was made by a newer version of this program (database version "
            "%2, this program knows up to %3). It has not been changed. Please use the newer "
            "program, or choose another database with --database.")
                                .arg(path)
                                .arg(found)
                                .arg(known));
    // Found 0 means neither the version table nor OBIEKTY exists, so the file is refused rather
    // than built up from step 1.
    if (found == 0)
        throw DatabaseError(
            QStringLiteral("The file \"%1\" holds no measurement tables; it has not been changed.")
                .arg(path));
    // A server's file cannot be copied from here, and an upgrade without a copy could lose
    // every site's data: the administrator upgrades it where the file lies.
    if (db.location().isServer())
        throw DatabaseError(QStringLiteral(
            "The database \"%1\" on the server is of version %2; this program needs version %3. "
            "It has not been changed. Ask the administrator to stop the server, open the file "
            "once with this program on the server machine (for example: thulctl --database FILE "
            "export --format txt --out /dev/null), which keeps a copy beside it and upgrades it, "
            "and start the server again.")
                                .arg(path)
                                .arg(found)
                                .arg(known));

    // Nothing is changed before a complete copy of the file exists.
    const QString backup = backupPath(path, found);
    // When the copy fails the database is closed and has not been touched.
    if (!copyWhole(path, backup))
        throw DatabaseError(QStringLiteral("The database \"%1\" needs an upgrade from version %2 "
                                           "to %3, but no backup copy could be written to \"%4\". "
                                           "The database has not been changed.")
                                .arg(path)
                                .arg(found)
                                .arg(known)
                                .arg(backup));
    // Reopened only after a complete copy exists under its final name.
    db.open();
    try {
        apply(db, found, steps, procedures);
    } catch (const DatabaseError& e) {
        db.close();
        // Firebird commits new tables before it can fill them, so a failed upgrade is undone by
        // putting the copy back.
        const bool restored = copyWhole(backup, path);
        // The message carries the step's error and says whether the restore worked. The backup is
        // kept in either case, since copyWhole copies rather than moves.
        throw DatabaseError(
            QStringLiteral("Upgrading the database \"%1\" from version %2 to %3 failed:\n%4\n\n%5 "
                           "A copy of the database from before the upgrade is kept at \"%6\".")
                .arg(path)
                .arg(found)
                .arg(known)
                .arg(e.message(),
                    restored ? QStringLiteral("The database has been put back as it was.")
                             : QStringLiteral("The database could not be put back and may be "
                                              "partly upgraded."),
                    backup));
    }
}
