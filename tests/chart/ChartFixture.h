#pragma once

#include "device/DeviceProtocol.h"
#include "device/SimulatedLogger.h"
#include "store/MeasurementLists.h"
#include "store/MeasurementStore.h"
#include "support/TestDatabase.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

// A fresh database with the logger family's objects and results as a test needs them, and the
// lists read as the main window reads them.
class ChartFixture {
public:
    struct Reading {
        QDateTime when;
        QVariant celsius;
        QVariant mark;
    };

    ChartFixture()
    {
        m_file = std::make_unique<TestDatabase>();
        if (!m_file->isValid())
            return;
        store = std::make_unique<MeasurementStore>(QStringLiteral("chart"));
        store->openDatabase(m_file->path());
        store->openTables();
        lists = std::make_unique<MeasurementLists>(*store);
    }

    bool isValid() const { return store != nullptr; }

    int addObject(const QString& dev, const QVariant& longName)
    {
        const int id = m_nextObject++;
        store->FDConnection1.exec(QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, "
                                                 "NAZWA_DEV, NAZWA_LONG, REZI1, REZI2) values "
                                                 "(?, 14, ?, ?, ?, 0, 1)"),
            { id, id, dev, longName });
        return id;
    }

    // Returns false (with a warning) when a row cannot be stored.
    bool addReadings(int object, const QVector<Reading>& readings)
    {
        QSqlDatabase c = store->FDConnection1.connection();
        if (!c.transaction())
            return false;
        QSqlQuery q(c);
        q.prepare(QStringLiteral(
            "insert into WYNIKI (IDOB, DATACZAS, DANE2, REZI1) values (?, ?, ?, ?)"));
        for (const Reading& r : readings) {
            q.bindValue(0, object);
            q.bindValue(1, r.when);
            q.bindValue(2, r.celsius);
            q.bindValue(3, r.mark);
            if (!q.exec()) {
                qWarning() << q.lastError().text();
                c.rollback();
                return false;
            }
        }
        return c.commit();
    }

    // Readings every 10 minutes from start, all marked.
    bool addSeries(int object, const QVector<double>& celsius, const QDateTime& start)
    {
        QVector<Reading> r;
        for (int i = 0; i < celsius.size(); ++i)
            r.append({ start.addSecs(600 * i), celsius[i], 1 });
        return addReadings(object, r);
    }

    // The readings of the demo logger's object at index (in its list), as an import stores
    // them: records with an impossible date or time are left out. Returns the new object's key.
    int addDemoObject(int index)
    {
        // The model is a value: keep it while its object is read.
        const LoggerModel demo = LoggerModel::demo();
        const SimObject& o = demo.objects.at(index);
        const int id = addObject(QStringLiteral("T%1").arg(o.number), QString::fromLatin1(o.name));
        QVector<Reading> r;
        for (const SimMeasurement& m : o.measurements) {
            const QDate d = protocol::decodeDateWord(m.dateWord);
            const QTime t = protocol::decodeTimeWord(m.timeWord);
            if (d.isValid() && t.isValid())
                r.append({ QDateTime(d, t), m.rawTemperature / 10.0, 1 });
        }
        return addReadings(id, r) ? id : -1;
    }

    // Where the chart puts a reading: its wall-clock time counted as UTC.
    static double ms(const QDateTime& t)
    {
        return double(QDateTime(t.date(), t.time(), Qt::UTC).toMSecsSinceEpoch());
    }
    // A limit of the time axis, already on that scale.
    static double axisMs(const QDateTime& t) { return double(t.toMSecsSinceEpoch()); }

    std::unique_ptr<MeasurementStore> store;
    std::unique_ptr<MeasurementLists> lists;

private:
    std::unique_ptr<TestDatabase> m_file;
    int m_nextObject = 1;
};
