/*
 * Draws a temperature-over-time chart into a QPicture that a report scales into a picture box.
 * thinned first reduces the readings to per-slice minima and maxima, so the path stays short but
 * keeps its peaks. draw then fits a value range around the readings and the limits, picks a tick
 * step, and measures the labels to size the plot area. It paints the grid, the shaded out-of-limit
 * time, the time labels, the plot frame, the limit lines and the reading path in that order, so
 * later items lie over earlier ones. The time axis runs from the first to the last reading.
 */
#include "output/summary/SummaryChart.h"

#include "output/report/ReportFormat.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// A tick step of 1, 2 or 5 times a power of ten giving about `count` steps over span.
double niceStep(double span, int count)
{
    const double raw = span / std::max(1, count);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // For example, span 12 with count 5 gives raw 2.4 and power 1; 1 and 2 are too small, so the
    // step is 5.
    for (double f : { 1.0, 2.0, 5.0, 10.0 }) {
        if (raw <= f * power)
            return f * power;
    }
    return 10.0 * power;
}

} // namespace

namespace SummaryChart {

QVector<Reading> thinned(const QVector<Reading>& readings, int maxPoints)
{
    // Up to maxPoints readings pass through unchanged; more are split into maxPoints / 2 equal
    // time slices, each keeping at most two readings.
    if (readings.size() <= maxPoints)
        return readings;
    const int slices = std::max(1, maxPoints / 2);
    const qint64 t0 = readings.first().time.toMSecsSinceEpoch();
    const qint64 span = std::max<qint64>(1, readings.last().time.toMSecsSinceEpoch() - t0);
    QVector<Reading> out;
    out.reserve(slices * 2);
    qsizetype i = 0;
    for (int s = 0; s < slices && i < readings.size(); ++s) {
        // Integer arithmetic puts each slice end at t0 + span × (s + 1) / slices; the last slice
        // also takes everything left, so rounding never drops the final readings.
        const qint64 end = t0 + span * (s + 1) / slices;
        qsizetype lo = i, hi = i;
        qsizetype j = i;
        for (; j < readings.size()
             && (readings[j].time.toMSecsSinceEpoch() <= end || s == slices - 1);
             ++j) {
            if (readings[j].celsius < readings[lo].celsius)
                lo = j;
            if (readings[j].celsius > readings[hi].celsius)
                hi = j;
        }
        // A slice with no readings adds nothing, and the next slice starts from the same index.
        if (j == i)
            continue;
        // The minimum and maximum are appended in index order, so the output stays in time order;
        // a slice whose extremes are one reading adds only one point.
        out.append(readings[std::min(lo, hi)]);
        if (lo != hi)
            out.append(readings[std::max(lo, hi)]);
        i = j;
    }
    return out;
}

QPicture draw(
    const QVector<Reading>& all, const TemperatureLimits& limits, const QString& unit, QSizeF size)
{
    const QVector<Reading> readings = thinned(all);
    QPicture picture;
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF whole(QPointF(0, 0), size);
    p.fillRect(whole, Qt::white);
    p.setPen(QPen(QColor(160, 160, 160), 1));
    p.drawRect(whole.adjusted(0.5, 0.5, -0.5, -0.5));

    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    p.setFont(font);
    const QFontMetricsF fm(font);

    // The value range holds the readings and both limits, with a margin.
    double lo = 0, hi = 0;
    bool any = false;
    // The first value taken sets both ends; later values only widen them.
    auto take = [&](double v) {
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
    };
    for (const Reading& r : readings)
        take(r.celsius);
    if (limits.lower)
        take(*limits.lower);
    if (limits.upper)
        take(*limits.upper);
    // With no readings and no limits the axis shows 0 to 10.
    if (!any) {
        lo = 0;
        hi = 10;
    }
    // A flat range is widened to 1 degree, so yOf never divides by zero: readings all at 20 give
    // 19.5 to 20.5.
    if (hi - lo < 1) {
        lo -= 0.5;
        hi += 0.5;
    }
    // Continuing that example, the 8% margin gives 19.42 to 20.58, niceStep(1.16, 5) gives 0.5,
    // and the mask becomes "0.0".
    const double margin = (hi - lo) * 0.08;
    lo -= margin;
    hi += margin;
    const double step = niceStep(hi - lo, 5);
    const int decimals = step < 1 ? (step < 0.1 ? 2 : 1) : 0;
    const QString mask
        = decimals == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(decimals, u'0');

    // The widest value label fixes the plot's left edge, so the labels are measured before the
    // plot rectangle is built.
    double labelWidth = 0;
    for (double v = std::ceil(lo / step) * step; v <= hi; v += step)
        labelWidth = std::max(labelWidth,
            fm.horizontalAdvance(ReportFormat::formatFloat(mask, v) + QStringLiteral(" ") + unit));
    const QRectF plot(whole.left() + labelWidth + 10, whole.top() + 8,
        whole.width() - labelWidth - 20, whole.height() - 8 - fm.height() - 10);
    // A box too small to plot returns just the white background and the border.
    if (plot.width() < 10 || plot.height() < 10)
        return picture;

    // With no readings, t1 − t0 stays 1, so xOf never divides by zero.
    qint64 t0 = 0, t1 = 1;
    if (!readings.isEmpty()) {
        t0 = readings.first().time.toMSecsSinceEpoch();
        t1 = std::max(t0 + 1, readings.last().time.toMSecsSinceEpoch());
    }
    auto xOf = [&](const QDateTime& t) {
        return plot.left() + plot.width() * double(t.toMSecsSinceEpoch() - t0) / double(t1 - t0);
    };
    auto yOf = [&](double v) { return plot.bottom() - plot.height() * (v - lo) / (hi - lo); };

    // Grid and value labels.
    for (double v = std::ceil(lo / step) * step; v <= hi + 1e-9; v += step) {
        const double y = yOf(v);
        p.setPen(QPen(QColor(225, 225, 225), 1));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(Qt::black);
        // Values within a thousandth of a step of zero print as 0, so accumulated drift such as
        // −1e−17 never shows as "-0.0".
        const QString label = ReportFormat::formatFloat(mask, std::abs(v) < step / 1000 ? 0.0 : v)
            + QStringLiteral(" ") + unit;
        p.drawText(QRectF(whole.left() + 4, y - fm.height() / 2, labelWidth, fm.height()),
            Qt::AlignRight | Qt::AlignVCenter, label);
    }

    // Time beyond a limit shaded: from a reading outside to the next reading, as it is counted.
    const QColor shade(230, 40, 40, 60);
    // Each reading outside the limits shades up to the next reading; the last reading has no next
    // one and shades nothing.
    for (qsizetype i = 0; i + 1 < readings.size(); ++i) {
        if (!limits.isOutside(readings[i].celsius))
            continue;
        const double x0 = xOf(readings[i].time), x1 = xOf(readings[i + 1].time);
        // The half-unit minimum keeps a stretch visible when two readings fall at almost the same
        // x.
        p.fillRect(QRectF(x0, plot.top(), std::max(0.5, x1 - x0), plot.height()), shade);
    }

    // Time labels at both ends.
    if (!readings.isEmpty()) {
        p.setPen(Qt::black);
        const double y = plot.bottom() + 4;
        p.drawText(QRectF(plot.left(), y, plot.width() / 2, fm.height()),
            Qt::AlignLeft | Qt::AlignTop,
            ReportFormat::formatDateTime(
                QStringLiteral("dd.mm.yyyy hh:mm"), readings.first().time));
        // The end time is right-aligned in the right half, so the two labels never overlap as long
        // as each fits in half the width.
        p.drawText(QRectF(plot.center().x(), y, plot.width() / 2, fm.height()),
            Qt::AlignRight | Qt::AlignTop,
            ReportFormat::formatDateTime(QStringLiteral("dd.mm.yyyy hh:mm"), readings.last().time));
    }

    p.setPen(QPen(QColor(128, 128, 128), 1));
    p.drawRect(plot);

    // Limits.
    QPen limitPen(QColor(200, 0, 0), 1.5, Qt::DashLine);
    p.setPen(limitPen);
    // Only the limits that are set get a dashed line.
    for (const std::optional<double>& l : { limits.lower, limits.upper }) {
        if (l)
            p.drawLine(QPointF(plot.left(), yOf(*l)), QPointF(plot.right(), yOf(*l)));
    }

    // The readings.
    p.setPen(QPen(QColor(0, 0, 255), 1.5));
    // A single reading is drawn as a dot, because a path of one point would show nothing.
    if (readings.size() == 1) {
        p.setBrush(QColor(0, 0, 255));
        p.drawEllipse(QPointF(xOf(readings[0].time), yOf(readings[0].celsius)), 2.5, 2.5);
    } else if (readings.size() > 1) {
        QPainterPath path;
        path.moveTo(xOf(readings[0].time), yOf(readings[0].celsius));
        for (qsizetype i = 1; i < readings.size(); ++i)
            path.lineTo(xOf(readings[i].time), yOf(readings[i].celsius));
        p.drawPath(path);
    }
    p.end();
    // The bounding rectangle is what the report scales into its box: make it the whole size.
    picture.setBoundingRect(whole.toAlignedRect());
    return picture;
}

} // namespace SummaryChart
