#pragma once

#include "store/Database.h"
#include "store/Statistics.h"

// The statistics of objects' marked results, gathered inside the database (procedure
// P_STATYSTYKI) in one pass, so that no reading crosses to the program.
namespace StatisticsQuery {

// One object's statistics over its marked results (REZI1 = 1). Throws DatabaseError.
ObjectStatistics objectStatistics(Database& db, int objectKey, const TemperatureLimits& limits,
    double activationKelvin = DefaultActivationKelvin);

// The object's marked readings that have a temperature, in time order (for its small chart).
// Throws DatabaseError.
QVector<Reading> markedReadings(Database& db, int objectKey);

// A stored single-precision temperature as the decimal the logger sent: rounded to 1/10,000 of a
// degree, as the procedure takes it.
double storedCelsius(double value);

// "yyyy-MM-dd hh:mm:ss.zzzz" as Firebird writes a time stamp, kept as UTC (no zone).
QDateTime zoneFreeTime(const QString& text);

} // namespace StatisticsQuery
