// The chart's view arithmetic, number by number: the opening ranges, zoom by percent, the
// scroll steps, the room kept for markers, and the label choices.
#include "output/chart/ChartRanges.h"

#include <QtTest>

// Registered so AxisRange and ChartScroll can serve as QTest data columns.
Q_DECLARE_METATYPE(AxisRange)
Q_DECLARE_METATYPE(ChartScroll)

namespace {

// Tolerance is 1e-9 times the expected span, but at least 1e-9: a 30-day span of 2.592e9 ms allows
// about 2.6 ms at each end.
bool near(const AxisRange& a, const AxisRange& b)
{
    const double t = 1e-9 * std::max(1.0, std::abs(b.span()));
    return std::abs(a.min - b.min) <= t && std::abs(a.max - b.max) <= t;
}

// Twelve significant digits, so failure messages show differences the default formatting would
// round away.
QByteArray show(const AxisRange& r)
{
    return QByteArray::number(r.min, 'g', 12) + " .. " + QByteArray::number(r.max, 'g', 12);
}

}

class TstChartRanges : public QObject {
    Q_OBJECT

private slots:
    // Each row expects 2 units beyond each end: 21.5 alone gives 19.5 to 23.5, and -20.1 to -4.0
    // gives -22.1 to -2.0.
    void valueRange_data()
    {
        QTest::addColumn<double>("lowest");
        QTest::addColumn<double>("highest");
        QTest::addColumn<AxisRange>("expected");
        QTest::newRow("single 21.5") << 21.5 << 21.5 << AxisRange { 19.5, 23.5 };
        QTest::newRow("below zero") << -20.1 << -4.0 << AxisRange { -22.1, -2.0 };
        // The same 2-unit margin holds for the Fahrenheit row.
        QTest::newRow("Fahrenheit") << 68.0 << 77.0 << AxisRange { 66.0, 79.0 };
    }

    void valueRange()
    {
        QFETCH(double, lowest);
        QFETCH(double, highest);
        QFETCH(AxisRange, expected);
        QVERIFY(near(ChartRanges::valueRange(lowest, highest), expected));
    }

    // 30 days is 30 x 86400000 = 2.592e9 ms, ending exactly at the newest time.
    void timeRangeIsThirtyDaysUpToTheNewest()
    {
        const double newest = 1.7e12;
        const AxisRange r = ChartRanges::timeRange(newest);
        QCOMPARE(r.max, newest);
        QCOMPARE(r.span(), 30 * 86400000.0);
    }

    // The argument picks one of two fixed ranges: 0 gives 0 to 30, 1 gives 32 to 86.
    void emptyRanges()
    {
        QCOMPARE(ChartRanges::emptyValueRange(0), (AxisRange { 0, 30 }));
        QCOMPARE(ChartRanges::emptyValueRange(1), (AxisRange { 32, 86 }));
    }

    // The rows expect zooming about the centre: 110 scales the span by 0.8 and 90 by 1.2. For 19.5
    // to 23.5 the span 4 becomes 3.2 around 21.5, giving 19.9 to 23.1.
    void zoomed_data()
    {
        QTest::addColumn<AxisRange>("range");
        QTest::addColumn<double>("percent");
        QTest::addColumn<AxisRange>("expected");
        QTest::newRow("110 narrows to 80 %")
            << AxisRange { 0, 100 } << 110.0 << AxisRange { 10, 90 };
        QTest::newRow("90 widens to 120 %")
            << AxisRange { 0, 100 } << 90.0 << AxisRange { -10, 110 };
        QTest::newRow("values") << AxisRange { 19.5, 23.5 } << 110.0 << AxisRange { 19.9, 23.1 };
        QTest::newRow("100 keeps") << AxisRange { -3, 7 } << 100.0 << AxisRange { -3, 7 };
        QTest::newRow("30 days in") << AxisRange { 0, 30 * 86400000.0 } << 110.0
                                    << AxisRange { 3 * 86400000.0, 27 * 86400000.0 };
    }

    void zoomed()
    {
        QFETCH(AxisRange, range);
        QFETCH(double, percent);
        QFETCH(AxisRange, expected);
        const AxisRange got = ChartRanges::zoomed(range, percent);
        QVERIFY2(near(got, expected), show(got).constData());
    }

    // In, in, out, out does not return exactly: 0.8 x 0.8 x 1.2 x 1.2 = 0.9216 of the span.
    void zoomIsNotItsOwnInverse()
    {
        // Two steps in and two out leave a span of 92.16 around the unchanged centre 50.
        AxisRange r { 0, 100 };
        for (double p : { 110.0, 110.0, 90.0, 90.0 })
            r = ChartRanges::zoomed(r, p);
        QVERIFY(std::abs(r.span() - 92.16) < 1e-9);
        QVERIFY(std::abs((r.min + r.max) / 2 - 50) < 1e-9);
    }

    // From 10 to 30 (span 20) each row expects a step of 2, a tenth of the span: Left and Down
    // move to higher values, Right and Up to lower.
    void scrolled_data()
    {
        QTest::addColumn<ChartScroll>("direction");
        QTest::addColumn<AxisRange>("expected");
        QTest::newRow("left") << ChartScroll::Left << AxisRange { 12, 32 };
        QTest::newRow("right") << ChartScroll::Right << AxisRange { 8, 28 };
        QTest::newRow("up") << ChartScroll::Up << AxisRange { 8, 28 };
        QTest::newRow("down") << ChartScroll::Down << AxisRange { 12, 32 };
    }

    void scrolled()
    {
        QFETCH(ChartScroll, direction);
        QFETCH(AxisRange, expected);
        const AxisRange got = ChartRanges::scrolled({ 10, 30 }, direction);
        QVERIFY2(near(got, expected), show(got).constData());
        // Only Left and Right count as scrolling time.
        QVERIFY(ChartRanges::scrollsTime(direction)
            == (direction == ChartScroll::Left || direction == ChartScroll::Right));
    }

    // The span does not change when scrolling, so the step up equals the step down (0.44 here) and
    // the range returns within tolerance.
    void upThenDownReturns()
    {
        const AxisRange start { 19.3, 23.7 };
        const AxisRange back = ChartRanges::scrolled(
            ChartRanges::scrolled(start, ChartScroll::Up), ChartScroll::Down);
        QVERIFY2(near(back, start), show(back).constData());
    }

    void markerRoom_data()
    {
        QTest::addColumn<AxisRange>("range");
        QTest::addColumn<double>("pad");
        QTest::addColumn<double>("length");
        QTest::newRow("values") << AxisRange { 19.5, 23.5 } << 6.0 << 380.0;
        QTest::newRow("time") << AxisRange { 1.6e12, 1.6e12 + 2.592e9 } << 6.0 << 800.0;
        QTest::newRow("negative") << AxisRange { -40, -35 } << 3.5 << 100.0;
    }

    // The padded range leaves pad pixels beyond each end of the range, and unpadded undoes it.
    void markerRoom()
    {
        QFETCH(AxisRange, range);
        QFETCH(double, pad);
        QFETCH(double, length);
        // Worked case: 19.5 to 23.5 with pad 6 on 380 px needs a shown span S where 4 = S x (1 -
        // 12/380), so S is about 4.1304; each end grows about 0.0652, which is 6 px at about 92 px
        // per unit.
        const AxisRange shown = ChartRanges::padded(range, pad, length);
        // Pixels per unit are taken from the shown span, because that is the span drawn across the
        // axis length.
        const double pixelsPerUnit = length / shown.span();
        QVERIFY(std::abs((range.min - shown.min) * pixelsPerUnit - pad) < 1e-6);
        QVERIFY(std::abs((shown.max - range.max) * pixelsPerUnit - pad) < 1e-6);
        QVERIFY2(near(ChartRanges::unpadded(shown, pad, length), range),
            show(ChartRanges::unpadded(shown, pad, length)).constData());
    }

    // Before the chart is laid out its axes may have no length: the range stays as it is.
    void markerRoomOnATinyAxis()
    {
        // With lengths 0 and 15, both padded and unpadded return the range unchanged.
        const AxisRange r { 1, 2 };
        QCOMPARE(ChartRanges::padded(r, 6, 0), r);
        QCOMPARE(ChartRanges::padded(r, 6, 15), r);
        QCOMPARE(ChartRanges::unpadded(r, 6, 15), r);
    }

    // With 32 as the third argument: 100 units on 380 px at step 10 puts labels 38 px apart. Deep
    // zoom and zero length still expect 1.
    void valueStep_data()
    {
        QTest::addColumn<double>("span");
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("expected");
        QTest::newRow("4 units on 380 px: at least 1") << 4.0 << 380.0 << 1.0;
        QTest::newRow("zoomed deep: still 1") << 0.3 << 380.0 << 1.0;
        QTest::newRow("40 units") << 40.0 << 380.0 << 5.0;
        QTest::newRow("100 units") << 100.0 << 380.0 << 10.0;
        QTest::newRow("300 units") << 300.0 << 380.0 << 50.0;
        QTest::newRow("no length") << 20.0 << 0.0 << 1.0;
    }

    void valueStep()
    {
        QFETCH(double, span);
        QFETCH(double, length);
        QFETCH(double, expected);
        QCOMPARE(ChartRanges::valueStep(span, length, 32), expected);
    }

    // The series gets the points in view and one more on each side.
    void visiblePointsCut()
    {
        QVector<QPointF> points;
        for (int i = 0; i < 100; ++i)
            points.append(QPointF(i, i % 7));
        // 10.5 to 20.5 holds x 11 to 20, ten points, plus the neighbours 10 and 21: twelve. A view
        // past the data keeps one point, an empty list gives none.
        const QVector<QPointF> cut = ChartRanges::visiblePoints(points, { 10.5, 20.5 }, 800);
        QCOMPARE(cut.size(), 12);
        QCOMPARE(cut.constFirst().x(), 10.0);
        QCOMPARE(cut.constLast().x(), 21.0);
        QCOMPARE(ChartRanges::visiblePoints(points, { -50, 500 }, 800), points);
        QCOMPARE(ChartRanges::visiblePoints(points, { 200, 300 }, 800).size(), 1);
        QVERIFY(ChartRanges::visiblePoints({}, { 0, 1 }, 800).isEmpty());
    }

    // More than two points per pixel: each pixel column keeps its first, lowest, highest and
    // last point, in time order.
    void visiblePointsThinned()
    {
        // 10000 points on 100 px put 100 points in each pixel column.
        QVector<QPointF> points;
        for (int i = 0; i < 10000; ++i)
            points.append(QPointF(i, std::sin(i / 10.0) * 10 + (i % 13)));
        const double width = 100;
        const AxisRange shown { 0, 10000 };
        const QVector<QPointF> thin = ChartRanges::visiblePoints(points, shown, width);
        // At most four per column plus one neighbour on each side gives 402; at least two per
        // column gives 200.
        QVERIFY(thin.size() <= 4 * width + 2);
        QVERIFY(thin.size() >= 2 * width);
        QVERIFY(std::is_sorted(thin.cbegin(), thin.cend(),
            [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); }));
        // Column c covers x from 100c to 100c + 99; its first, lowest, highest and last points
        // must all survive.
        for (int c = 0; c < int(width); ++c) {
            const auto from = points.cbegin() + c * 100;
            const auto to = from + 100;
            const auto [lo, hi] = std::minmax_element(
                from, to, [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
            for (const QPointF& keep : { *from, *lo, *hi, *(to - 1) })
                QVERIFY2(thin.contains(keep), qPrintable(QString::number(keep.x())));
        }
    }

    void timeTicks_data()
    {
        // A view from one wall-clock time to another on an axis 800 pixels long, labels at
        // least 100 pixels apart; each expected mark as "time|date".
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QStringList>("marks");
        auto at = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
            // UTC keeps the wall-clock times free of any local time zone, including the
            // spring-forward row.
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
        };
        QTest::newRow("hours across midnight: the date where it changes")
            << at(2024, 1, 10, 21, 10) << at(2024, 1, 11, 3, 10)
            << QStringList { "22:00|10.01.2024", "23:00|", "00:00|11.01.2024", "01:00|", "02:00|",
                   "03:00|" };
        QTest::newRow("three days: the time too, midnight and noon")
            << at(2024, 1, 10, 5) << at(2024, 1, 13, 5)
            << QStringList { "12:00|10.01.2024", "00:00|11.01.2024", "12:00|", "00:00|12.01.2024",
                   "12:00|", "00:00|13.01.2024" };
        QTest::newRow("30 days: Mondays, dates alone")
            << at(2023, 12, 14, 8) << at(2024, 1, 13, 8)
            << QStringList { "|18.12.2023", "|25.12.2023", "|01.01.2024", "|08.01.2024" };
        QTest::newRow("spring-forward night keeps its hours")
            << at(2024, 3, 31, 0, 30) << at(2024, 3, 31, 6, 30)
            << QStringList { "01:00|31.03.2024", "02:00|", "03:00|", "04:00|", "05:00|", "06:00|" };
        QTest::newRow("ten minutes")
            << at(2024, 1, 10, 12, 0, 5) << at(2024, 1, 10, 12, 10, 5)
            << QStringList { "12:02|10.01.2024", "12:04|", "12:06|", "12:08|", "12:10|" };
        QTest::newRow("ninety seconds: seconds shown")
            << at(2024, 1, 10, 23, 59) << at(2024, 1, 11, 0, 0, 30)
            << QStringList { "23:59:00|10.01.2024", "23:59:15|", "23:59:30|", "23:59:45|",
                   "00:00:00|11.01.2024", "00:00:15|", "00:00:30|" };
        QTest::newRow("a year: months") << at(2023, 2, 10) << at(2024, 2, 10)
                                        << QStringList { "|03.2023", "|05.2023", "|07.2023",
                                               "|09.2023", "|11.2023", "|01.2024" };
        QTest::newRow("decades: years")
            << at(1990, 6, 1) << at(2028, 6, 1)
            << QStringList { "|1995", "|2000", "|2005", "|2010", "|2015", "|2020", "|2025" };
    }

    void timeTicks()
    {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QStringList, marks);
        // The view is given in milliseconds since the epoch, the unit of the time axis.
        const AxisRange shown { double(from.toMSecsSinceEpoch()), double(to.toMSecsSinceEpoch()) };
        const QVector<ChartRanges::TimeTick> ticks = ChartRanges::timeTicks(shown, 800, 100);
        QStringList got;
        for (int i = 0; i < ticks.size(); ++i) {
            got.append(ticks[i].time + QLatin1Char('|') + ticks[i].date);
            // Each mark must lie inside the view; with 800 px the distance between marks must be
            // at least 100 px, so over three days (72 h) a 12-hour step gives about 133 px, while
            // 6 hours would give about 67 px.
            QVERIFY(ticks[i].ms >= shown.min && ticks[i].ms <= shown.max);
            if (i > 0)
                QVERIFY((ticks[i].ms - ticks[i - 1].ms) / shown.span() * 800 >= 100 - 1e-9);
        }
        QCOMPARE(got, marks);
    }

    // Views too narrow, too wide or not a number give no marks rather than hang or pile up.
    void timeTicksAtTheLimits()
    {
        // Zero span, zero length and NaN expect no marks; a span of 2e15 ms expects at most nine.
        QVERIFY(ChartRanges::timeTicks({ 5, 5 }, 800, 100).isEmpty());
        QVERIFY(ChartRanges::timeTicks({ 0, 1e9 }, 0, 100).isEmpty());
        QVERIFY(ChartRanges::timeTicks({ 0, std::nan("") }, 800, 100).isEmpty());
        QVERIFY(ChartRanges::timeTicks({ -1e15, 1e15 }, 800, 100).size() <= 9);
        // 1e12 ms on a million pixels with 1 px spacing must still stop at 401 marks.
        QVERIFY(ChartRanges::timeTicks({ 0, 1e12 }, 1e6, 1).size() <= 401);
    }
};

// No QApplication is created; these tests only compute.
QTEST_APPLESS_MAIN(TstChartRanges)
#include "tst_chartranges.moc"
