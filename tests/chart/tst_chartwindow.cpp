// The chart window over a real database: what the opening plots and how the axes start, the
// zoom, scroll and reset buttons, the mouse's zoom and pan, and the empty chart.
#include "ChartFixture.h"
#include "dialogs/DialogTestSupport.h"

#include "output/chart/ChartMouseView.h"
#include "output/chart/TemperatureChart.h"
#include "output/chart/UnChart.h"

#include <QDateTimeAxis>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLineSeries>
#include <QPushButton>
#include <QSignalSpy>
#include <QValueAxis>

Q_DECLARE_METATYPE(AxisRange)
Q_DECLARE_METATYPE(ChartFixture::Reading)

namespace {

const QDateTime Start(QDate(2024, 1, 10), QTime(8, 0));
constexpr double Day = ChartRanges::MsPerDay;

bool near(const AxisRange& a, const AxisRange& b, double tolerance = 1e-6)
{
    const double t = tolerance * std::max(1.0, std::abs(b.span()));
    return std::abs(a.min - b.min) <= t && std::abs(a.max - b.max) <= t;
}

QByteArray show(const AxisRange& r)
{
    return QByteArray::number(r.min, 'f', 4) + " .. " + QByteArray::number(r.max, 'f', 4);
}

#define VERIFY_RANGE(actual, expected)                                                             \
    QVERIFY2(near((actual), (expected)),                                                           \
        QByteArray(show(actual) + " instead of " + show(expected)).constData())

}

class TstChartWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<ChartFixture> m_db;
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<TWykresForm> m_form;

    TemperatureChart* chart() const { return m_form->chart(); }

    void fill(int scale = 0)
    {
        m_form->fillChart(*m_db->store, scale, QStringLiteral("Temperature"));
    }

    // Shows the window without its modal loop, laid out as the user sees it.
    void showForm()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    QVector<QPointF> plotted() const { return m_form->SeriesT->points(); }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void init()
    {
        m_db = std::make_unique<ChartFixture>();
        QVERIFY(m_db->isValid());
        m_main = std::make_unique<QWidget>();
        DialogTest::placeMainWindow(*m_main);
        m_form = std::make_unique<TWykresForm>(m_main.get());
    }

    void cleanup()
    {
        m_form.reset();
        m_main.reset();
        m_db.reset();
    }

    void look()
    {
        QCOMPARE(m_form->objectName(), QStringLiteral("WykresForm"));
        QVERIFY(m_form->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(m_form->size(), QSize(896, 543));
        QCOMPARE(m_form->palette().color(QPalette::Window), QColor(204, 231, 248));
        QCOMPARE(m_form->Panel1->geometry(), QRect(0, 0, 896, 104));
        QCOMPARE(m_form->Chart1->geometry(), QRect(0, 104, 896, 439));
        QCOMPARE(m_form->Chart1->objectName(), QStringLiteral("Chart1"));

        const QList<QPair<QPushButton*, QRect>> buttons {
            { m_form->BitBtn2, QRect(24, 25, 50, 50) },
            { m_form->BitBtn3, QRect(80, 25, 50, 50) },
            { m_form->BitBtn4, QRect(136, 25, 50, 50) },
            { m_form->BitBtn6, QRect(288, 8, 40, 40) },
            { m_form->BitBtn5, QRect(242, 30, 40, 40) },
            { m_form->BitBtn7, QRect(334, 30, 40, 40) },
            { m_form->BitBtn8, QRect(288, 54, 40, 40) },
            { m_form->btnPrint, QRect(448, 30, 193, 40) },
            { m_form->BitBtn1, QRect(671, 30, 193, 40) },
        };
        for (const auto& [button, geometry] : buttons) {
            QCOMPARE(button->geometry(), geometry);
            QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
        }
        QCOMPARE(m_form->btnPrint->text(), QStringLiteral("Print chart"));
        QCOMPARE(m_form->BitBtn1->text(), QStringLiteral("Export to picture"));

        QCOMPARE(m_form->SeriesT->color(), QColor(0, 0, 255));
        QCOMPARE(m_form->SeriesT->pen().widthF(), 3.0);
        QVERIFY(m_form->SeriesT->pointsVisible());
        QVERIFY(!m_form->SeriesT->lightMarker().isNull());
        QCOMPARE(chart()->legend()->alignment(), Qt::AlignTop);
        QCOMPARE(chart()->titleFont().pixelSize(), 21);
    }

    // The legend's symbol is a piece of the blue line, 50 pixels wide, with the series' text to
    // its right; it goes with the legend when that is hidden.
    void legendShowsTheLine()
    {
        const int o = m_db->addObject(QStringLiteral("T1"), QStringLiteral("Cold store"));
        QVERIFY(m_db->addSeries(o, { 4.0, 4.5 }, Start));
        m_db->lists->RefreshObjects(QString());
        fill();
        showForm();
        const int top = m_form->Chart1->y();
        const int plotTop = top + int(chart()->plotArea().top());
        auto blue
            = [](const QColor& c) { return c.blue() > 200 && c.red() < 80 && c.green() < 80; };
        // The widest stretch of a row that is mostly blue (the marker interrupts the line).
        auto longestRun = [&](const QImage& shot, int& row, int& end) {
            int best = 0;
            for (int y = top; y < plotTop; ++y) {
                int first = -1;
                int last = -1;
                int count = 0;
                for (int x = 0; x < shot.width() / shot.devicePixelRatio(); ++x) {
                    if (!blue(DialogTest::pixel(shot, x, y)))
                        continue;
                    first = first < 0 ? x : first;
                    last = x;
                    ++count;
                }
                const int span = last - first + 1;
                if (first >= 0 && count * 10 >= span * 6 && span > best) {
                    best = span;
                    row = y;
                    end = last;
                }
            }
            return best;
        };
        int row = 0;
        int end = 0;
        const QImage shot = DialogTest::shot(*m_form, QStringLiteral("chart-legend"));
        const int run = longestRun(shot, row, end);
        QVERIFY2(run >= 45 && run <= 55, qPrintable(QString::number(run)));
        // Dark text pixels follow within a text's width to the right.
        int dark = 0;
        for (int y = row - 10; y <= row + 10; ++y) {
            for (int x = end + 3; x < end + 150; ++x)
                dark += DialogTest::pixel(shot, x, y).lightness() < 80;
        }
        QVERIFY2(dark > 30, qPrintable(QString::number(dark)));

        // Without the legend only the curve's markers and steep strokes remain up there.
        chart()->legend()->hide();
        QTest::qWait(20);
        QVERIFY(longestRun(m_form->grab().toImage(), row, end) < 20);
    }

    // The window opens modally, centred on the main window, and closes with its button.
    void opensModally()
    {
        const int object = m_db->addObject(QStringLiteral("T1"), QStringLiteral("Cold store"));
        QVERIFY(m_db->addSeries(object, { 4.0, 4.5 }, Start));
        m_db->lists->RefreshObjects(QString());
        bool shown = false;
        DialogTest::whenShown(m_form.get(), [&] {
            shown = m_form->isModal() && QApplication::activeModalWidget() == m_form.get();
            QVERIFY((m_form->frameGeometry().center() - m_main->frameGeometry().center())
                        .manhattanLength()
                <= 1);
            QTest::mouseClick(m_form->btnClose, Qt::LeftButton);
        });
        m_form->openFor(*m_db->store, 0, QStringLiteral("Temperature"));
        QVERIFY(shown);
        QVERIFY(!m_form->isVisible());
        QCOMPARE(plotted().size(), 2);
    }

    void opening_data()
    {
        QTest::addColumn<QVector<ChartFixture::Reading>>("readings");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<AxisRange>("values");

        const QDateTime t0 = Start;
        const QDateTime t1 = Start.addSecs(600);
        const QDateTime t2 = Start.addDays(3);
        QTest::newRow("single 21.5 °C")
            << QVector<ChartFixture::Reading> { { t0, 21.5, 1 } } << 0
            << QVector<QPointF> { { ChartFixture::ms(t0), 21.5 } } << AxisRange { 19.5, 23.5 };
        QTest::newRow("Fahrenheit, margin 2 °F")
            << QVector<ChartFixture::Reading> { { t0, 20.0, 1 }, { t1, 25.0, 1 } } << 1
            << QVector<QPointF> { { ChartFixture::ms(t0), 68.0 }, { ChartFixture::ms(t1), 77.0 } }
            << AxisRange { 66, 79 };
        QTest::newRow("Fahrenheit rounded to tenths")
            << QVector<ChartFixture::Reading> { { t0, -17.8, 1 }, { t1, 36.6, 1 } } << 1
            << QVector<QPointF> { { ChartFixture::ms(t0), 0.0 }, { ChartFixture::ms(t1), 97.9 } }
            << AxisRange { -2, 99.9 };
        QTest::newRow("only REZI1 = 1")
            << QVector<ChartFixture::Reading> { { t0, 10.0, 1 }, { t1, 30.0, 0 }, { t2, 40.0, 2 },
                   { t2.addSecs(60), 50.0, QVariant() }, { t2.addSecs(120), 12.0, 1 } }
            << 0
            << QVector<QPointF> { { ChartFixture::ms(t0), 10.0 },
                   { ChartFixture::ms(t2.addSecs(120)), 12.0 } }
            << AxisRange { 8, 14 };
        QTest::newRow("marked reading without temperature")
            << QVector<ChartFixture::Reading> { { t0, QVariant(), 1 }, { t1, -5.0, 1 } } << 0
            << QVector<QPointF> { { ChartFixture::ms(t1), -5.0 } } << AxisRange { -7, -3 };
    }

    void opening()
    {
        QFETCH(QVector<ChartFixture::Reading>, readings);
        QFETCH(int, scale);
        QFETCH(QVector<QPointF>, points);
        QFETCH(AxisRange, values);

        const int object = m_db->addObject(QStringLiteral("T4"), QStringLiteral("Freezer"));
        QVERIFY(m_db->addReadings(object, readings));
        m_db->lists->RefreshObjects(QString());
        fill(scale);

        QCOMPARE(chart()->title(), QStringLiteral("T4, Freezer"));
        QCOMPARE(chart()->valueLabelFormat(),
            scale == 1 ? QStringLiteral("0.#°F") : QStringLiteral("0.#°C"));
        QVERIFY(chart()->valueAxis()->labelFormat().endsWith(
            scale == 1 ? QStringLiteral("°F") : QStringLiteral("°C")));
        QCOMPARE(m_form->SeriesT->name(), QStringLiteral("Temperature"));
        QVERIFY(chart()->legend()->isVisible());

        const QVector<QPointF> got = plotted();
        QCOMPARE(got.size(), points.size());
        for (int i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].x(), points[i].x());
            QVERIFY2(std::abs(got[i].y() - points[i].y()) < 1e-4,
                qPrintable(QString::number(got[i].y())));
        }
        VERIFY_RANGE(chart()->valueView(), values);
        // The newest point stands at the right end of a 30-day axis.
        const double newest = points.constLast().x();
        VERIFY_RANGE(chart()->timeView(), (AxisRange { newest - 30 * Day, newest }));
    }

    // Readings keep the logger's wall clock in the zone of the user: the hour the clocks skip in
    // spring and the one they repeat in autumn keep every reading, in order, where the labels
    // put its time.
    void wallClockAcrossTheTransitions()
    {
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "Europe/Warsaw");
        auto restore = qScopeGuard([&] { zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone); });
        const int object = m_db->addObject(QStringLiteral("T6"), QStringLiteral("Hall"));
        const QStringList times { "2024-03-31 01:30:00", "2024-03-31 02:30:00",
            "2024-03-31 03:30:00", "2024-10-27 02:30:00", "2024-10-27 02:45:00" };
        for (int i = 0; i < times.size(); ++i) {
            m_db->store->FDConnection1.exec(
                QStringLiteral("insert into WYNIKI (IDOB, DATACZAS, DANE2, REZI1) values "
                               "(?, cast('%1' as timestamp), ?, 1)")
                    .arg(times[i]),
                { object, 10.0 + i });
        }
        m_db->lists->RefreshObjects(QString());
        fill();
        showForm();
        const QVector<QPointF> got = chart()->points();
        QCOMPARE(got.size(), times.size());
        for (int i = 0; i < times.size(); ++i) {
            const QDateTime wall(QDate::fromString(times[i].left(10), Qt::ISODate),
                QTime::fromString(times[i].mid(11), Qt::ISODate), Qt::UTC);
            QCOMPARE(got[i].x(), double(wall.toMSecsSinceEpoch()));
            QCOMPARE(got[i].y(), 10.0 + i);
        }
        // The axis labels the skipped hour's reading with its own time.
        chart()->setView({ got[0].x() - 1800000, got[2].x() + 1800000 }, chart()->valueView());
        QStringList labels;
        for (const ChartRanges::TimeTick& tick : chart()->timeTicks())
            labels.append(tick.time);
        QVERIFY2(
            labels.contains(QStringLiteral("02:30")), qPrintable(labels.join(QLatin1Char(','))));
    }

    // Whatever the list's sort, the line runs in time order; the list's current row ends on
    // its last row.
    void timeOrderWhateverTheSort()
    {
        const int object = m_db->addObject(QStringLiteral("T2"), QString());
        QVERIFY(m_db->addSeries(object, { 25.0, 18.0, 30.0, 21.0, 19.0 }, Start));
        m_db->lists->RefreshObjects(QString());
        m_db->lists->RefreshResults(MeasurementLists::sortClause(QStringLiteral("DANE2"), false));
        QCOMPARE(m_db->store->FDQWyniki.fieldValue(QStringLiteral("DANE2")).toDouble(), 30.0);

        fill();

        QCOMPARE(chart()->title(), QStringLiteral("T2"));
        const QVector<QPointF> got = plotted();
        QCOMPARE(got.size(), 5);
        const QVector<double> inTimeOrder { 25.0, 18.0, 30.0, 21.0, 19.0 };
        for (int i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].x(), ChartFixture::ms(Start.addSecs(600 * i)));
            QCOMPARE(got[i].y(), inTimeOrder[i]);
        }
        const DataSet& wyniki = m_db->store->FDQWyniki;
        QCOMPARE(wyniki.currentRow(), wyniki.rowCount() - 1);
        QCOMPARE(wyniki.fieldValue(QStringLiteral("DANE2")).toDouble(), 18.0);
        VERIFY_RANGE(chart()->valueView(), (AxisRange { 16, 32 }));
    }

    // A closed result list is opened for the selected object first.
    void closedResultList()
    {
        const int first = m_db->addObject(QStringLiteral("T1"), QStringLiteral("A"));
        const int second = m_db->addObject(QStringLiteral("T2"), QStringLiteral("B"));
        QVERIFY(m_db->addSeries(first, { 1.0 }, Start));
        QVERIFY(m_db->addSeries(second, { 7.0, 8.0 }, Start));
        m_db->lists->RefreshObjects(QString());
        m_db->store->FDQObiekty.setCurrentRow(1);
        QCOMPARE(m_db->store->FDQObiekty.fieldValue(QStringLiteral("IDOB")).toInt(), second);
        m_db->store->FDQWyniki.close();

        fill();

        QVERIFY(m_db->store->FDQWyniki.isOpen());
        QCOMPARE(plotted().size(), 2);
        QCOMPARE(chart()->title(), QStringLiteral("T2, B"));
    }

    // Every opening discards the previous content and view.
    void reopeningStartsAfresh()
    {
        const int a = m_db->addObject(QStringLiteral("T1"), QStringLiteral("A"));
        const int b = m_db->addObject(QStringLiteral("T2"), QStringLiteral("B"));
        QVERIFY(m_db->addSeries(a, { 1.0, 2.0, 3.0 }, Start));
        QVERIFY(m_db->addSeries(b, { 50.0 }, Start.addDays(100)));
        m_db->lists->RefreshObjects(QString());
        fill();
        m_form->BitBtn2->click();
        m_db->store->FDQObiekty.setCurrentRow(1);
        fill(1);
        QCOMPARE(plotted().size(), 1);
        QCOMPARE(plotted().constFirst().y(), 122.0);
        VERIFY_RANGE(chart()->valueView(), (AxisRange { 120, 124 }));
        const double t = ChartFixture::ms(Start.addDays(100));
        VERIFY_RANGE(chart()->timeView(), (AxisRange { t - 30 * Day, t }));
    }

    void emptyChart_data()
    {
        QTest::addColumn<bool>("withObject");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("title");
        QTest::addColumn<AxisRange>("values");
        QTest::newRow("no object") << false << 0 << QString() << AxisRange { 0, 30 };
        QTest::newRow("nothing marked, °C")
            << true << 0 << QStringLiteral("T9, Shelf") << AxisRange { 0, 30 };
        QTest::newRow("nothing marked, °F")
            << true << 1 << QStringLiteral("T9, Shelf") << AxisRange { 32, 86 };
    }

    void emptyChart()
    {
        QFETCH(bool, withObject);
        QFETCH(int, scale);
        QFETCH(QString, title);
        QFETCH(AxisRange, values);
        if (withObject) {
            const int o = m_db->addObject(QStringLiteral("T9"), QStringLiteral("Shelf"));
            QVERIFY(m_db->addReadings(o, { { Start, 20.0, 0 } }));
        }
        m_db->lists->RefreshObjects(QString());
        const QDateTime now(QDate(2024, 5, 1), QTime(12, 0));
        chart()->setClock([now] { return now; });
        fill(scale);

        QCOMPARE(chart()->title(), title);
        QVERIFY(plotted().isEmpty());
        VERIFY_RANGE(chart()->valueView(), values);
        VERIFY_RANGE(chart()->timeView(),
            (AxisRange { ChartFixture::ms(now) - 30 * Day, ChartFixture::ms(now) }));
        // The buttons work on an empty chart too.
        m_form->BitBtn2->click();
        m_form->BitBtn6->click();
        m_form->BitBtn4->click();
        VERIFY_RANGE(chart()->valueView(), values);
    }

    // Zoom in twice, then the reset button: the opening view again. Zoom out widens by a
    // tenth at each end on both axes.
    void zoomButtons()
    {
        const int o = m_db->addObject(QStringLiteral("T1"), QString());
        QVERIFY(m_db->addSeries(o, { 10.0, 20.0 }, Start));
        m_db->lists->RefreshObjects(QString());
        fill();
        showForm();
        const AxisRange values = chart()->valueView();
        const AxisRange times = chart()->timeView();
        VERIFY_RANGE(values, (AxisRange { 8, 22 }));

        // The time axis zooms about the middle of the data in view (five minutes before the
        // newest point), so the recording stays in view; the span is the specified 80 %.
        const double middle = times.max - 5 * 60000.0;
        QTest::mouseClick(m_form->BitBtn2, Qt::LeftButton);
        VERIFY_RANGE(chart()->valueView(), (AxisRange { 9.4, 20.6 }));
        VERIFY_RANGE(chart()->timeView(), (AxisRange { middle - 12 * Day, middle + 12 * Day }));
        QTest::mouseClick(m_form->BitBtn2, Qt::LeftButton);
        VERIFY_RANGE(chart()->valueView(), (AxisRange { 10.52, 19.48 }));
        QTest::mouseClick(m_form->BitBtn4, Qt::LeftButton);
        VERIFY_RANGE(chart()->valueView(), values);
        VERIFY_RANGE(chart()->timeView(), times);

        QTest::mouseClick(m_form->BitBtn3, Qt::LeftButton);
        VERIFY_RANGE(chart()->valueView(), (AxisRange { 6.6, 23.4 }));
        VERIFY_RANGE(chart()->timeView(), (AxisRange { middle - 18 * Day, middle + 18 * Day }));

        // The axes show the view with room for the markers at its edges.
        QVERIFY(chart()->valueAxis()->min() < chart()->valueView().min);
        QVERIFY(chart()->valueAxis()->max() > chart()->valueView().max);
        QVERIFY(ChartFixture::axisMs(chart()->timeAxis()->max()) > chart()->timeView().max);
    }

    // Two hours of readings at the end of the 30-day opening view: however often the user
    // zooms in, the recording stays in view, and each step keeps the specified factor.
    void zoomKeepsAShortRecordingInView()
    {
        const int o = m_db->addObject(QStringLiteral("T1"), QString());
        QVERIFY(m_db->addSeries(
            o, { 4.0, 4.4, 5.1, 4.8, 4.2, 3.9, 4.0, 4.1, 4.6, 5.0, 4.7, 4.3, 4.1 }, Start));
        m_db->lists->RefreshObjects(QString());
        fill();
        showForm();
        const QVector<QPointF>& points = chart()->points();
        for (int i = 0; i < 20; ++i) {
            const AxisRange before = chart()->timeView();
            QTest::mouseClick(m_form->BitBtn2, Qt::LeftButton);
            const AxisRange t = chart()->timeView();
            QVERIFY(std::abs(t.span() - 0.8 * before.span()) < 1e-9 * before.span());
            QVERIFY2(t.min <= points.constFirst().x() && t.max >= points.constLast().x(),
                qPrintable(QStringLiteral("step %1").arg(i + 1)));
        }
        // A plot scrolled away from the data zooms about the middle of the view.
        for (int i = 0; i < 15; ++i)
            m_form->BitBtn7->click();
        const AxisRange away = chart()->timeView();
        QVERIFY(away.max < points.constFirst().x());
        m_form->BitBtn3->click();
        const double middle = (away.min + away.max) / 2;
        VERIFY_RANGE(chart()->timeView(),
            (AxisRange { middle - 0.6 * away.span(), middle + 0.6 * away.span() }));
    }

    void scrollButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("timeAxis");
        QTest::addColumn<double>("shiftTenths");
        QTest::newRow("left: later times") << QStringLiteral("BitBtn5") << true << 1.0;
        QTest::newRow("right: earlier times") << QStringLiteral("BitBtn7") << true << -1.0;
        QTest::newRow("up: lower values") << QStringLiteral("BitBtn6") << false << -1.0;
        QTest::newRow("down: higher values") << QStringLiteral("BitBtn8") << false << 1.0;
    }

    void scrollButtons()
    {
        QFETCH(QString, button);
        QFETCH(bool, timeAxis);
        QFETCH(double, shiftTenths);
        const int o = m_db->addObject(QStringLiteral("T1"), QString());
        QVERIFY(m_db->addSeries(o, { 10.0, 20.0 }, Start));
        m_db->lists->RefreshObjects(QString());
        fill();
        showForm();
        // After a zoom the step is a tenth of the smaller range.
        QTest::mouseClick(m_form->BitBtn2, Qt::LeftButton);
        const AxisRange values = chart()->valueView();
        const AxisRange times = chart()->timeView();

        auto* b = m_form->findChild<QPushButton*>(button);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
        const AxisRange moved = timeAxis ? times : values;
        const double d = moved.span() / 10 * shiftTenths;
        VERIFY_RANGE(timeAxis ? chart()->timeView() : chart()->valueView(),
            (AxisRange { moved.min + d, moved.max + d }));
        VERIFY_RANGE(
            timeAxis ? chart()->valueView() : chart()->timeView(), timeAxis ? values : times);

        // Nothing stops scrolling past the data; the span never changes.
        for (int i = 0; i < 30; ++i)
            b->click();
        const AxisRange far = timeAxis ? chart()->timeView() : chart()->valueView();
        QVERIFY(std::abs(far.span() - moved.span()) < 1e-6 * moved.span());
        QVERIFY(shiftTenths > 0 ? far.min > moved.max : far.max < moved.min);
    }

    // Up then down by one step each returns the value axis to its limits.
    void scrollUpThenDown()
    {
        const int o = m_db->addObject(QStringLiteral("T1"), QString());
        QVERIFY(m_db->addSeries(o, { -3.3, 7.7 }, Start));
        m_db->lists->RefreshObjects(QString());
        fill();
        const AxisRange values = chart()->valueView();
        m_form->BitBtn6->click();
        QVERIFY(chart()->valueView().max < values.max);
        m_form->BitBtn8->click();
        VERIFY_RANGE(chart()->valueView(), values);
    }

    // Left button: a rectangle dragged towards the lower right zooms into it, one dragged
    // backwards returns to the opening view. Right button: pans.
    void mouseZoomAndPan()
    {
        const int o = m_db->addObject(QStringLiteral("T1"), QString());
        QVERIFY(m_db->addSeries(o, { 10.0, 20.0, 15.0 }, Start));
        m_db->lists->RefreshObjects(QString());
        fill();
        showForm();
        const AxisRange values = chart()->valueView();
        const AxisRange times = chart()->timeView();
        QWidget* port = m_form->Chart1->viewport();
        const QRectF plot = chart()->plotArea();
        const QPoint from = plot.topLeft().toPoint() + QPoint(plot.width() / 4, plot.height() / 4);
        const QPoint to = from + QPoint(plot.width() / 2, plot.height() / 2);

        auto drag = [&](Qt::MouseButton button, QPoint a, QPoint b) {
            QTest::mousePress(port, button, {}, a);
            QMouseEvent move(QEvent::MouseMove, QPointF(b), port->mapToGlobal(QPointF(b)),
                Qt::NoButton, button, {});
            QApplication::sendEvent(port, &move);
            QTest::mouseRelease(port, button, {}, b);
        };

        drag(Qt::LeftButton, from, to);
        const AxisRange zv = chart()->valueView();
        const AxisRange zt = chart()->timeView();
        QVERIFY2(zv.span() < values.span() * 0.6 && zv.min > values.min && zv.max < values.max,
            show(zv).constData());
        QVERIFY(zt.span() < times.span() * 0.6 && zt.min > times.min && zt.max < times.max);

        // Panning keeps the spans; dragging to the right brings earlier times into view,
        // dragging down brings higher values into view.
        drag(Qt::RightButton, to, to + QPoint(40, 30));
        QVERIFY(std::abs(chart()->timeView().span() - zt.span()) < 1e-3 * zt.span());
        QVERIFY(std::abs(chart()->valueView().span() - zv.span()) < 1e-3 * zv.span());
        QVERIFY(chart()->timeView().min < zt.min);
        QVERIFY(chart()->valueView().min > zv.min);
        // The right button never zooms out.
        QVERIFY(chart()->valueView().span() < values.span() * 0.6);

        drag(Qt::LeftButton, to, from);
        VERIFY_RANGE(chart()->valueView(), values);
        VERIFY_RANGE(chart()->timeView(), times);
    }

    void mouseSequences_data()
    {
        // One user action a step: "zoom x0 y0 x1 y1" drags the left button between two points
        // given as fractions of the plot area, "back" drags it backwards (the opening view),
        // "pan dx dy" drags the right button by pixels, "wheel n x y" turns the wheel n
        // notches (negative: towards the user) over a point of the plot area, "tap" is a left
        // click too short to zoom, anything else is the name of a button of the window.
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("zoom, pan, back")
            << QStringList { "zoom .25 .25 .75 .75", "pan 40 30", "back" };
        QTest::newRow("zoom at the edges") << QStringList { "zoom 0 0 1 1", "zoom 0 .9 .05 1",
            "zoom .95 0 1 .05", "zoom .4 .4 .6 .6", "BitBtn3", "BitBtn3" };
        QTest::newRow("deep zoom then pan off the data") << QStringList { "zoom .9 .4 .95 .6",
            "zoom .4 .4 .6 .6", "zoom .4 .4 .6 .6", "pan -300 200", "pan 600 -400", "BitBtn4" };
        QTest::newRow("wheel both ways")
            << QStringList { "wheel 3 .5 .5", "wheel -5 .9 .1", "wheel 1 0 1", "wheel -1 1 0" };
        QTest::newRow("buttons between drags") << QStringList { "BitBtn2", "zoom .1 .1 .9 .9",
            "BitBtn6", "pan 5 -5", "BitBtn5", "tap", "BitBtn3", "back", "BitBtn8" };
        QTest::newRow("far out and back")
            << QStringList { "wheel -20 .5 .5", "pan 800 300", "wheel 20 .5 .5", "back" };
    }

    // Real mouse events over a month of the demo logger's first object: every drag, wheel
    // turn and button press changes the view exactly once (a tap not at all), the window
    // settles at once afterwards, and the view stays usable.
    void mouseSequences()
    {
        QFETCH(QStringList, steps);
        QVERIFY(m_db->addDemoObject(0) > 0);
        m_db->lists->RefreshObjects(QString());
        fill();
        showForm();
        QWidget* port = m_form->Chart1->viewport();
        QSignalSpy changes(chart(), &TemperatureChart::viewChanged);

        auto at = [&](double fx, double fy) {
            const QRectF plot = chart()->plotArea();
            return QPointF(
                plot.left() + fx * (plot.width() - 1), plot.top() + fy * (plot.height() - 1))
                .toPoint();
        };
        auto drag = [&](Qt::MouseButton button, QPoint a, QPoint b) {
            QTest::mousePress(port, button, {}, a);
            QMouseEvent move(QEvent::MouseMove, QPointF(b), port->mapToGlobal(QPointF(b)),
                Qt::NoButton, button, {});
            QApplication::sendEvent(port, &move);
            QTest::mouseRelease(port, button, {}, b);
        };

        for (const QString& step : steps) {
            const QStringList w = step.split(QLatin1Char(' '));
            const qsizetype before = changes.size();
            int expected = 1;
            if (w[0] == QLatin1String("zoom")) {
                drag(Qt::LeftButton, at(w[1].toDouble(), w[2].toDouble()),
                    at(w[3].toDouble(), w[4].toDouble()));
            } else if (w[0] == QLatin1String("back")) {
                drag(Qt::LeftButton, at(.7, .7), at(.3, .3));
            } else if (w[0] == QLatin1String("pan")) {
                const QPoint from = at(.5, .5);
                drag(Qt::RightButton, from, from + QPoint(w[1].toInt(), w[2].toInt()));
            } else if (w[0] == QLatin1String("wheel")) {
                const QPointF p = at(w[2].toDouble(), w[3].toDouble());
                QWheelEvent wheel(p, port->mapToGlobal(p), QPoint(), QPoint(0, 120 * w[1].toInt()),
                    Qt::NoButton, {}, Qt::NoScrollPhase, false);
                QApplication::sendEvent(port, &wheel);
            } else if (w[0] == QLatin1String("tap")) {
                expected = 0;
                QTest::mouseClick(port, Qt::LeftButton, {}, at(.5, .5));
            } else {
                auto* b = m_form->findChild<QPushButton*>(w[0]);
                QVERIFY(b);
                QTest::mouseClick(b, Qt::LeftButton);
            }
            QVERIFY2(changes.size() - before == expected, qPrintable(step));
            // Layout and paint run; nothing changes the view on its own.
            QTest::qWait(30);
            QVERIFY2(changes.size() - before == expected, qPrintable(step));

            const AxisRange t = chart()->timeView();
            const AxisRange v = chart()->valueView();
            QVERIFY2(
                std::isfinite(t.span()) && t.span() > 0 && std::isfinite(v.span()) && v.span() > 0,
                qPrintable(step));
            // The axes show the view, with room for the markers.
            QVERIFY(ChartFixture::axisMs(chart()->timeAxis()->min()) <= t.min + 1);
            QVERIFY(ChartFixture::axisMs(chart()->timeAxis()->max()) >= t.max - 1);
            QVERIFY(chart()->valueAxis()->min() <= v.min && chart()->valueAxis()->max() >= v.max);
        }
        // A single notch of the wheel zooms by the buttons' factors about the pointer.
        const AxisRange v = chart()->valueView();
        const AxisRange t = chart()->timeView();
        const QPointF p = at(.3, .25);
        const QPointF under = chart()->mapToValue(p, m_form->SeriesT);
        QWheelEvent wheel(p, port->mapToGlobal(p), QPoint(), QPoint(0, 120), Qt::NoButton, {},
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(port, &wheel);
        QVERIFY(std::abs(chart()->valueView().span() - 0.8 * v.span()) < 1e-6 * v.span());
        QVERIFY(std::abs(chart()->timeView().span() - 0.8 * t.span()) < 1e-6 * t.span());
        const QPointF still = chart()->mapToValue(p, m_form->SeriesT);
        // Up to the few pixels by which new labels may move the plot area.
        QVERIFY(std::abs(still.x() - under.x()) < 0.03 * t.span());
        QVERIFY(std::abs(still.y() - under.y()) < 0.03 * v.span());
    }

    // Months of readings: the series holds what the view shows.
    void seriesHoldsTheView()
    {
        const int o = m_db->addObject(QStringLiteral("T1"), QString());
        QVector<double> c;
        for (int i = 0; i < 4000; ++i)
            c.append(20 + (i % 50) * 0.1);
        // Every 30 minutes: 83 days.
        QVector<ChartFixture::Reading> r;
        for (int i = 0; i < c.size(); ++i)
            r.append({ Start.addSecs(1800 * i), c[i], 1 });
        QVERIFY(m_db->addReadings(o, r));
        m_db->lists->RefreshObjects(QString());
        fill();
        showForm();
        QCOMPARE(chart()->points().size(), 4000);
        const QVector<QPointF> shown = plotted();
        QVERIFY(shown.size() < 4000);
        QVERIFY(shown.size() >= 1400);
        // Cut at the left end of the time axis, which shows a little more than the view.
        const double axisMin = ChartFixture::axisMs(chart()->timeAxis()->min());
        QVERIFY(axisMin < chart()->timeView().min);
        QVERIFY(shown.constFirst().x() < axisMin);
        QVERIFY(shown.at(1).x() >= axisMin);
        QCOMPARE(shown.constLast(), chart()->points().constLast());

        const QVector<QPointF>& all = chart()->points();
        chart()->setView({ all.constFirst().x(), all.constLast().x() }, chart()->valueView());
        // 4,000 points on some 800 pixels: thinned to at most four per pixel column, the first
        // and the last kept.
        QVERIFY(plotted().size() <= 4 * chart()->plotArea().width() + 2);
        QVERIFY(plotted().size() > 1000);
        QCOMPARE(plotted().constFirst(), all.constFirst());
        QCOMPARE(plotted().constLast(), all.constLast());
        // The opening view again holds the same points as before.
        m_form->BitBtn4->click();
        QCOMPARE(plotted(), shown);
    }

    // The time axis labels what the view shows, drawn under the plot area inside the chart: the
    // time where the marks are hours apart and the date under the first and wherever it
    // changes; days apart, the dates alone.
    void timeAxisLabels()
    {
        const int o = m_db->addObject(QStringLiteral("T3"), QStringLiteral("Server room"));
        QVector<ChartFixture::Reading> r;
        for (int i = 0; i < 72; ++i)
            r.append({ Start.addSecs(3600 * i), 21 + 3 * std::sin(i / 8.0), 1 });
        QVERIFY(m_db->addReadings(o, r));
        m_db->lists->RefreshObjects(QString());
        fill();
        showForm();
        auto drawn = [&] {
            QStringList texts;
            for (QGraphicsItem* item : chart()->childItems()) {
                auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item);
                if (!text || !text->isVisible() || text->text().isEmpty())
                    continue;
                const QRectF box = text->mapRectToParent(text->boundingRect());
                if (box.top() < chart()->plotArea().bottom())
                    continue;
                // Whole inside the chart.
                if (!QRectF(QPointF(0, 0), chart()->size()).contains(box))
                    return QStringList { QStringLiteral("outside: ") + text->text() };
                texts.append(text->text());
            }
            return texts;
        };

        // The opening month: dates alone.
        QStringList month = drawn();
        QVERIFY2(month.size() >= 3, qPrintable(month.join(QLatin1Char(','))));
        for (const QString& t : std::as_const(month))
            QVERIFY2(QDate::fromString(t, QStringLiteral("dd.MM.yyyy")).isValid(), qPrintable(t));

        // A day and a half from 18:00: times, and the dates of both days where they begin.
        const double from = ChartFixture::ms(Start.addSecs(10 * 3600));
        chart()->setView({ from, from + 36 * 3600000.0 }, chart()->valueView());
        const QStringList hours = drawn();
        QVERIFY2(hours.contains(QStringLiteral("10.01.2024"))
                && hours.contains(QStringLiteral("11.01.2024"))
                && hours.contains(QStringLiteral("00:00")),
            qPrintable(hours.join(QLatin1Char(','))));
        const QVector<ChartRanges::TimeTick> ticks = chart()->timeTicks();
        QVERIFY(ticks.size() >= 4);
        QVERIFY(!ticks.constFirst().time.isEmpty() && !ticks.constFirst().date.isEmpty());
        for (const ChartRanges::TimeTick& tick : ticks) {
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(tick.ms), Qt::UTC);
            QCOMPARE(tick.time, at.toString(QStringLiteral("hh:mm")));
            QCOMPARE(tick.date.isEmpty(), at.time() != QTime(0, 0) && &tick != &ticks.constFirst());
        }
        DialogTest::shot(*m_form, QStringLiteral("chart-window-hours"));
    }

    // The window with a few days of readings, kept as a picture with THUL_SHOTS set.
    void looksLikeAChart()
    {
        const int o = m_db->addObject(QStringLiteral("T3"), QStringLiteral("Server room"));
        QVector<double> c;
        for (int i = 0; i < 72; ++i)
            c.append(21 + 3 * std::sin(i / 8.0) + (i % 5) * 0.1);
        QVector<ChartFixture::Reading> r;
        for (int i = 0; i < c.size(); ++i)
            r.append({ Start.addSecs(3600 * i), c[i], 1 });
        QVERIFY(m_db->addReadings(o, r));
        m_db->lists->RefreshObjects(QString());
        fill();
        showForm();
        const QImage shot = DialogTest::shot(*m_form, QStringLiteral("chart-window"));
        QCOMPARE(DialogTest::pixel(shot, 5, 50), QColor(237, 237, 237));
        QCOMPARE(DialogTest::pixel(shot, 0, 50), QColor(128, 64, 64));
        // Blue line pixels in the right part of the plot, where the 3 days sit.
        int blue = 0;
        for (int y = 110; y < 540; ++y) {
            for (int x = 600; x < 890; ++x) {
                const QColor px = DialogTest::pixel(shot, x, y);
                blue += px.blue() > 200 && px.red() < 80 && px.green() < 80;
            }
        }
        QVERIFY2(blue > 300, qPrintable(QString::number(blue)));
        m_form->BitBtn2->click();
        m_form->BitBtn2->click();
        DialogTest::shot(*m_form, QStringLiteral("chart-window-zoomed"));
    }
};

QTEST_MAIN(TstChartWindow)
#include "tst_chartwindow.moc"
