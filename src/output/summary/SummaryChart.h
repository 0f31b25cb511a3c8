#pragma once

#include "store/Statistics.h"

#include <QPicture>
#include <QSizeF>

// The small chart of one object in the summary report: its marked readings as a line over time,
// the alarm limits as dashed lines and the time beyond them shaded. Drawn with QPainter alone
// (no chart widget), so that the report library stays free of widgets.
namespace SummaryChart {

// At most this many points are drawn: the lowest and highest reading of each of half as many
// equal time slices, in time order, which keeps every peak of a long series.
constexpr int MaxPoints = 800;

QVector<Reading> thinned(const QVector<Reading>& readings, int maxPoints = MaxPoints);

// A picture of size (in pixels at 96 dpi) whose bounding rectangle is the whole size.
// readings and limits in the scale shown; unit is "°C" or "°F".
QPicture draw(const QVector<Reading>& readings, const TemperatureLimits& limits,
    const QString& unit, QSizeF size);

} // namespace SummaryChart
