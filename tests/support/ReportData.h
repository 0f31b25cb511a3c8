#pragma once

#include "store/Database.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVector>

// Rows and files the report and export tests start from.
namespace ReportData {

// An object of the logger family with its mark (REZI2) and report order (REZI1).
inline void insertObject(
    Database& db, int id, const QString& dev, const QVariant& longName, int marked, int order)
{
    db.exec(QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, "
                           "NAZWA_DEV, NAZWA_LONG, REZI1, REZI2) values (?, 14, ?, ?, ?, ?, ?)"),
        { id, id, dev, longName, order, marked });
}

// Results ten minutes apart from start, in one transaction. False with the reason on failure.
inline bool insertResults(Database& db, int object, const QVector<double>& celsius, int marked,
    const QDateTime& start, QString* error)
{
    QSqlDatabase c = db.connection();
    if (!c.transaction())
        return false;
    QSqlQuery q(c);
    q.prepare(
        QStringLiteral("insert into WYNIKI (IDOB, DATACZAS, DANE2, REZI1) values (?, ?, ?, ?)"));
    for (int i = 0; i < celsius.size(); ++i) {
        q.bindValue(0, object);
        q.bindValue(1, start.addSecs(600 * i));
        q.bindValue(2, celsius[i]);
        q.bindValue(3, marked);
        if (!q.exec()) {
            if (error)
                *error = q.lastError().text();
            c.rollback();
            return false;
        }
    }
    return c.commit();
}

// The installed report templates and logo ("MervTHUL*"), copied so that a test may remove one.
inline bool copyInstalledTemplates(const QString& installedFolder, const QString& programFolder)
{
    QDir installed(installedFolder);
    for (const QString& f : installed.entryList({ QStringLiteral("MervTHUL*") }, QDir::Files)) {
        if (!QFile::copy(installed.filePath(f), QDir(programFolder).filePath(f)))
            return false;
    }
    return true;
}

} // namespace ReportData
