#pragma once

#include "store/Statistics.h"

class Database;

// One marked object with the statistics of its marked results, in the report's object order.
struct ObjectSummary {
    int key = 0; // IDOB
    int index = 0; // IDO_INDEV
    QString thulName;
    QString myName;
    QString loggerSerial; // of the logger last read; empty when none was noted
    ObjectStatistics statistics;
};

// The marked objects (REZI2 = 1) of the device, ordered as the report orders them, each with its
// limits and statistics. Throws DatabaseError.
QVector<ObjectSummary> markedObjectSummaries(
    Database& db, int deviceId, double activationKelvin = DefaultActivationKelvin);
