#pragma once

#include "store/ObjectSummary.h"

#include <QDateTime>
#include <QString>
#include <functional>

class Database;

// The two sheets the XLS and ODS data exports add after the report's rows, with typed cells so
// that a spreadsheet can calculate and chart at once: "Summary" (one row per marked object, its
// statistics) and "Readings" (one row per marked reading with a temperature: object, date-time,
// temperature). Temperatures in the scale the report shows.
struct SheetCell {
    enum class Kind { Empty, Text, Number, DateTime };
    Kind kind = Kind::Empty;
    QString text;
    double number = 0;
    QDateTime time; // zone-free wall-clock time, kept as UTC

    static SheetCell of(const QString& t) { return { Kind::Text, t, 0, {} }; }
    static SheetCell of(double v) { return { Kind::Number, {}, v, {} }; }
    static SheetCell of(const QDateTime& t)
    {
        return t.isValid() ? SheetCell { Kind::DateTime, {}, 0, t } : SheetCell {};
    }
    static SheetCell of(const std::optional<double>& v) { return v ? of(*v) : SheetCell {}; }
};

struct TypedSheet {
    QString name;
    QStringList header; // the first row
    int rows = 0; // below the header
    std::function<SheetCell(int row, int column)> cell;
    int columns() const { return int(header.size()); }
};

struct ExtraSheets {
    QVector<ObjectSummary> objects; // statistics already in the scale shown
    QVector<QVector<Reading>> readings; // per object, temperatures in the scale shown
    bool fahrenheit = false;

    // "Summary" and "Readings"; a sheet holds at most maxRows rows with its header, and the
    // readings go on in "Readings 2", "Readings 3" ... (XLS stops at 65,536 rows a sheet).
    QVector<TypedSheet> sheets(int maxRows = 0) const;
};

// The marked objects of the device in the report's order, their statistics and marked readings.
// Throws DatabaseError.
ExtraSheets gatherExtraSheets(Database& db, int deviceId, bool fahrenheit, double activationKelvin);

// Days since 30 December 1899, the serial date of spreadsheets, for a zone-free time.
double spreadsheetSerialDate(const QDateTime& time);
