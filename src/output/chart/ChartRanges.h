#pragma once

#include <QPointF>
#include <QString>
#include <QVector>

// A visible range of one axis. Time ranges count milliseconds since the epoch, the unit the
// date-time axis works in; value ranges count degrees of the displayed scale.
struct AxisRange {
    double min = 0;
    double max = 0;

    double span() const { return max - min; }
    bool operator==(const AxisRange&) const = default;
};

enum class ChartScroll { Left, Right, Up, Down };

// The view arithmetic of the chart window, kept apart from the widgets so it can be checked
// number by number.
namespace ChartRanges {

inline constexpr double MsPerDay = 86400000.0;
// The time axis shows this many days up to the newest measurement.
inline constexpr double TimeSpanDays = 30.0;
// Room above the highest and below the lowest temperature, in units of the displayed scale.
inline constexpr double ValueMargin = 2.0;
// Value labels stand at least this many units apart.
inline constexpr double MinValueStep = 1.0;

// lowest - 2 .. highest + 2.
AxisRange valueRange(double lowest, double highest);
// The 30 days ending at the newest measurement.
AxisRange timeRange(double newestMs);
// An empty chart shows the usual range of room and outdoor temperatures: 0..30 °C, 32..86 °F.
AxisRange emptyValueRange(int temperatureScale);

// Zoom by percent: with c = (max - min) * (percent - 100) / 100 the range becomes
// min + c .. max - c. 110 narrows it to 80 %, 90 widens it to 120 %, centred.
AxisRange zoomed(const AxisRange& range, double percent);
// The same span as zoomed, centred on centre instead of the range's middle.
AxisRange zoomedAbout(const AxisRange& range, double percent, double centre);
// steps zooms by percent that keep the value at fixed where it is on the axis (the wheel's
// zoom about the pointer); negative steps zoom the other way, by 100 - (percent - 100).
AxisRange zoomedAt(const AxisRange& range, double percent, int steps, double fixed);
// One step of a scroll button on its axis: a tenth of the span, the span unchanged. Left and
// Right act on the time axis, Up and Down on the value axis.
AxisRange scrolled(const AxisRange& range, ChartScroll direction);
inline bool scrollsTime(ChartScroll d) { return d == ChartScroll::Left || d == ChartScroll::Right; }

// The range an axis must show so that a marker of padPixels around each end of range is drawn
// whole on an axis lengthPixels long, and back again. Too short an axis keeps the range.
AxisRange padded(const AxisRange& range, double padPixels, double lengthPixels);
AxisRange unpadded(const AxisRange& shown, double padPixels, double lengthPixels);

// The distance between value labels: 1, 2 or 5 times a power of ten, never below MinValueStep,
// so that labels of labelPixels fit along lengthPixels.
double valueStep(double span, double lengthPixels, double labelPixels);
// A mark of the time axis at a round time, X in milliseconds of the wall clock counted as UTC.
// Its label has two lines: the time of day (empty where every mark stands at midnight, so the
// time says nothing) and the date (empty where it is the date of the mark before).
struct TimeTick {
    double ms = 0;
    QString time;
    QString date;
    bool operator==(const TimeTick&) const = default;
};
// Marks at round times inside shown (seconds, minutes, hours, days, weeks from Monday, months,
// years) at least minPixels apart on an axis widthPixels long. The first mark always names its
// date; times show seconds only where the marks are less than a minute apart; marks a month or
// more apart name the month ("MM.yyyy") or the year ("yyyy") alone.
QVector<TimeTick> timeTicks(const AxisRange& shown, double widthPixels, double minPixels);

// What the line series is given of points (in ascending X): those whose X lies in shown, one
// more on each side so that the line runs on to the edges, and, where there are more than
// MaxPointsPerPixel of them per pixel of an axis widthPixels long, from each pixel column
// only its first, lowest, highest and last point. Every drawn pixel column keeps its extent
// and its ends, so the line looks the same; markers that would stack in one column are drawn
// once for each of the four.
inline constexpr double MaxPointsPerPixel = 2.0;
QVector<QPointF> visiblePoints(
    const QVector<QPointF>& points, const AxisRange& shown, double widthPixels);

}
