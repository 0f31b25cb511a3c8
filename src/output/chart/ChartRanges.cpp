#include "output/chart/ChartRanges.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double Second = 1000;
constexpr double Minute = 60 * Second;
constexpr double Hour = 60 * Minute;
// More marks than this is a view no one can read; the axis then shows none.
constexpr int MaxTicks = 400;

QDateTime wallClock(double ms)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(ms)), Qt::UTC);
}

}

namespace ChartRanges {

AxisRange valueRange(double lowest, double highest)
{
    // The maximum is set first, then the minimum, so a single point still gets a range.
    AxisRange r;
    r.max = highest + ValueMargin;
    r.min = lowest - ValueMargin;
    return r;
}

AxisRange timeRange(double newestMs) { return { newestMs - TimeSpanDays * MsPerDay, newestMs }; }

AxisRange emptyValueRange(int temperatureScale)
{
    return temperatureScale == 1 ? AxisRange { 32, 86 } : AxisRange { 0, 30 };
}

AxisRange zoomed(const AxisRange& range, double percent)
{
    const double c = range.span() * (percent - 100) * 0.01;
    return { range.min + c, range.max - c };
}

AxisRange zoomedAbout(const AxisRange& range, double percent, double centre)
{
    const double half = zoomed(range, percent).span() / 2;
    return { centre - half, centre + half };
}

AxisRange zoomedAt(const AxisRange& range, double percent, int steps, double fixed)
{
    // One step scales the span by 1 - 2 (percent - 100) / 100: 0.8 at 110, 1.2 at 90.
    const double in = 1 - 2 * (percent - 100) * 0.01;
    const double out = 1 + 2 * (percent - 100) * 0.01;
    const double k = std::pow(steps >= 0 ? in : out, std::abs(steps));
    if (!(k > 0) || !std::isfinite(k))
        return range;
    return { fixed - (fixed - range.min) * k, fixed + (range.max - fixed) * k };
}

AxisRange scrolled(const AxisRange& range, ChartScroll direction)
{
    const double d = range.span() / 10;
    AxisRange r = range;
    // Each button moves the limit first that keeps the minimum below the maximum on the way.
    switch (direction) {
    case ChartScroll::Left: // later times come into view
        r.min += d;
        r.max += d;
        break;
    case ChartScroll::Right: // earlier times come into view
        r.min -= d;
        r.max -= d;
        break;
    case ChartScroll::Up: // the curve moves up, lower values come into view
        r.max -= d;
        r.min -= d;
        break;
    case ChartScroll::Down: // the curve moves down, higher values come into view
        r.min += d;
        r.max += d;
        break;
    }
    return r;
}

AxisRange padded(const AxisRange& range, double padPixels, double lengthPixels)
{
    const double inner = lengthPixels - 2 * padPixels;
    if (padPixels <= 0 || inner <= padPixels)
        return range;
    const double pad = range.span() * padPixels / inner;
    return { range.min - pad, range.max + pad };
}

AxisRange unpadded(const AxisRange& shown, double padPixels, double lengthPixels)
{
    const double inner = lengthPixels - 2 * padPixels;
    if (padPixels <= 0 || inner <= padPixels)
        return shown;
    const double pad = shown.span() * padPixels / lengthPixels;
    return { shown.min + pad, shown.max - pad };
}

double valueStep(double span, double lengthPixels, double labelPixels)
{
    if (!(span > 0) || !(lengthPixels > 0) || !std::isfinite(span))
        return MinValueStep;
    const double labels = std::max(1.0, std::floor(lengthPixels / std::max(1.0, labelPixels)));
    const double raw = span / labels;
    if (raw <= MinValueStep)
        return MinValueStep;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : { 1.0, 2.0, 5.0, 10.0 }) {
        if (m * power >= raw)
            return std::max(MinValueStep, m * power);
    }
    return 10 * power;
}

QVector<TimeTick> timeTicks(const AxisRange& shown, double widthPixels, double minPixels)
{
    QVector<TimeTick> ticks;
    if (!(shown.span() > 0) || !(widthPixels > 0) || !std::isfinite(shown.span()))
        return ticks;
    // The least time between two marks that keeps their labels apart.
    const double least = shown.span() * std::max(1.0, minPixels) / widthPixels;

    // Steps of a fixed length, aligned on the epoch's midnight (weeks on a Monday).
    static const double fixed[] = { Second, 2 * Second, 5 * Second, 10 * Second, 15 * Second,
        30 * Second, Minute, 2 * Minute, 5 * Minute, 10 * Minute, 15 * Minute, 30 * Minute, Hour,
        2 * Hour, 3 * Hour, 6 * Hour, 12 * Hour, MsPerDay, 2 * MsPerDay, 3 * MsPerDay, 7 * MsPerDay,
        14 * MsPerDay };
    double step = 0;
    for (double f : fixed) {
        if (f >= least) {
            step = f;
            break;
        }
    }
    if (step > 0) {
        if (shown.span() / step > MaxTicks)
            return ticks;
        // 1970-01-01 was a Thursday: Mondays lie 4 days later.
        const double origin = step >= 7 * MsPerDay ? 4 * MsPerDay : 0;
        const bool showTime = step < MsPerDay;
        const QString timeFormat
            = step < Minute ? QStringLiteral("hh:mm:ss") : QStringLiteral("hh:mm");
        QDate lastDate;
        for (double t = origin + std::ceil((shown.min - origin) / step) * step; t <= shown.max;
             t += step) {
            const QDateTime at = wallClock(t);
            TimeTick tick;
            tick.ms = t;
            if (showTime)
                tick.time = at.toString(timeFormat);
            if (at.date() != lastDate)
                tick.date = at.toString(QStringLiteral("dd.MM.yyyy"));
            lastDate = at.date();
            ticks.append(tick);
        }
        return ticks;
    }

    // Months and years: calendar steps from the first of a month, January-based.
    static const int months[] = { 1, 2, 3, 6, 12, 24, 60, 120, 240, 600, 1200, 2400, 6000 };
    int stepMonths = 0;
    for (int m : months) {
        // The shortest run of m months (February first) still keeps the labels apart.
        if ((m * 30.4 - 2.5) * MsPerDay >= least) {
            stepMonths = m;
            break;
        }
    }
    if (stepMonths == 0 || shown.span() / (stepMonths * 28 * MsPerDay) > MaxTicks)
        return ticks;
    const QDate first = wallClock(shown.min).date();
    if (!first.isValid())
        return ticks;
    int index = first.year() * 12 + first.month() - 1;
    index = (index + stepMonths - 1) / stepMonths * stepMonths;
    const QString format = stepMonths >= 12 ? QStringLiteral("yyyy") : QStringLiteral("MM.yyyy");
    // The first step may start a little before the view; at most MaxTicks follow inside it.
    for (int n = 0; n <= MaxTicks + 1; ++n, index += stepMonths) {
        const int month = (index % 12 + 12) % 12;
        const QDateTime at(QDate((index - month) / 12, month + 1, 1), QTime(0, 0), Qt::UTC);
        if (!at.isValid())
            continue;
        const double t = double(at.toMSecsSinceEpoch());
        if (t > shown.max)
            break;
        if (t >= shown.min)
            ticks.append({ t, QString(), at.toString(format) });
    }
    return ticks;
}

QVector<QPointF> visiblePoints(
    const QVector<QPointF>& points, const AxisRange& shown, double widthPixels)
{
    auto byX = [](const QPointF& p, double x) { return p.x() < x; };
    auto first = std::lower_bound(points.cbegin(), points.cend(), shown.min, byX);
    auto last = std::upper_bound(points.cbegin(), points.cend(), shown.max,
        [](double x, const QPointF& p) { return x < p.x(); });
    if (first != points.cbegin())
        --first;
    if (last != points.cend())
        ++last;
    const qsizetype count = last - first;
    if (count <= 2 || widthPixels <= 0 || !(shown.span() > 0)
        || count <= MaxPointsPerPixel * widthPixels)
        return QVector<QPointF>(first, last);

    QVector<QPointF> out;
    out.reserve(qsizetype(4 * widthPixels) + 8);
    const double perPixel = widthPixels / shown.span();
    auto column = [&](const QPointF& p) { return std::floor((p.x() - shown.min) * perPixel); };
    for (auto it = first; it != last;) {
        const double c = column(*it);
        auto end = it;
        auto lo = it;
        auto hi = it;
        while (end != last && column(*end) == c) {
            if (end->y() < lo->y())
                lo = end;
            if (end->y() > hi->y())
                hi = end;
            ++end;
        }
        // In X order, each point once.
        std::array<decltype(it), 4> keep { it, lo, hi, end - 1 };
        std::sort(keep.begin(), keep.end());
        for (std::size_t i = 0; i < keep.size(); ++i) {
            if (i == 0 || keep[i] != keep[i - 1])
                out.append(*keep[i]);
        }
        it = end;
    }
    return out;
}

}
