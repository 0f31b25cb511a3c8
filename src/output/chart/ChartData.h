#pragma once

#include "store/Statistics.h"

#include <QPointF>
#include <QString>
#include <QVector>

class DataSet;
class MeasurementStore;

// What the chart plots for the object selected in the main window.
namespace ChartData {

// The selected object's NAZWA_DEV and NAZWA_LONG joined by ", ", leaving out an empty one;
// empty when nothing is selected.
QString chartTitle(const DataSet& FDQObiekty);

// The marked results (REZI1 = 1) of the result list, from its first row to its last: X the
// measurement time, the logger's wall clock, in milliseconds since 1970 as if it were UTC, Y DANE2
// (temperatureScale 0) or TempF (1). Returned in ascending time order whatever the list's sort. The
// result list is opened for the selected object first when it is closed, and its current row ends
// on its last row. Rows without a time or a temperature have nothing to plot and are passed over.
QVector<QPointF> readMarkedPoints(MeasurementStore& store, int temperatureScale);

// The alarm limits of the selected object in the scale; none without a selected object.
// Throws DatabaseError.
TemperatureLimits selectedLimits(MeasurementStore& store, int temperatureScale);

}
