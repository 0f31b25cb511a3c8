#include "output/chart/ChartRanges.h"

#include <algorithm>
#include <array>
#include <cmath>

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

QString timeLabelFormat(double spanMs)
{
    const double days = spanMs / MsPerDay;
    if (days > 2 * 365)
        return QStringLiteral("yyyy");
    if (days > 120)
        return QStringLiteral("MM.yyyy");
    if (days > 4)
        return QStringLiteral("dd.MM.yyyy");
    if (days > 1)
        return QStringLiteral("dd.MM hh:mm");
    if (spanMs > 20 * 60 * 1000.0)
        return QStringLiteral("hh:mm");
    return QStringLiteral("hh:mm:ss");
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
