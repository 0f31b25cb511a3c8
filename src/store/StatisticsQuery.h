#pragma once

#include "store/Database.h"
#include "store/Statistics.h"

// The statistics of objects' marked results, gathered by the database as far as it can.
namespace StatisticsQuery {

// One object's statistics over its marked results (REZI1 = 1). Throws DatabaseError.
ObjectStatistics objectStatistics(Database& db, int objectKey, const TemperatureLimits& limits,
    double activationKelvin = DefaultActivationKelvin);

// The object's marked readings that have a temperature, in time order (for its small chart).
// Throws DatabaseError.
QVector<Reading> markedReadings(Database& db, int objectKey);

} // namespace StatisticsQuery
