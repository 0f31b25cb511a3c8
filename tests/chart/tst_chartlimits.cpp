// An object's limits in the chart window: which time is shaded (counted as the statistics count
// it), the dashed limit lines and the shading on the screen, in either scale, and in the picture
// that printing and "Export to picture" use.
#include "ChartFixture.h"
#include "dialogs/DialogTestSupport.h"
#include "output/chart/ChartLimits.h"
#include "output/chart/ChartMouseView.h"
#include "output/chart/TemperatureChart.h"
#include "output/chart/UnChart.h"
#include "store/ObjectLimits.h"

#include <QLineSeries>
#include <QPainter>

Q_DECLARE_METATYPE(AxisRange)
Q_DECLARE_METATYPE(TemperatureLimits)

namespace {

const QDateTime Start(QDate(2024, 1, 10), QTime(8, 0));
constexpr double Minute = 60000;

// Readings ten minutes apart from 0.
QVector<QPointF> series(const QVector<double>& values)
{
    QVector<QPointF> out;
    for (int i = 0; i < values.size(); ++i)
        out.append({ i * 10 * Minute, values[i] });
    return out;
}

AxisRange minutes(double from, double to) { return { from * Minute, to * Minute }; }

bool isShade(QColor c)
{
    return c.red() > 235 && c.green() > 185 && c.green() < 225 && c.blue() > 185 && c.blue() < 225;
}

bool isLimitRed(QColor c) { return c.red() > 170 && c.green() < 80 && c.blue() < 80; }

// Columns of the image (within rows top..bottom) that hold shading, and rows that hold the
// limit line's red.
struct Marks {
    QVector<int> shadedColumns;
    QVector<int> redRows;
};

Marks marksIn(const QImage& image, const QRect& area)
{
    Marks m;
    for (int x = area.left(); x <= area.right(); ++x) {
        int shaded = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            shaded += isShade(image.pixelColor(x, y));
        if (shaded > area.height() / 3)
            m.shadedColumns.append(x);
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int red = 0;
        for (int x = area.left(); x <= area.right(); ++x)
            red += isLimitRed(image.pixelColor(x, y));
        if (red > area.width() / 4)
            m.redRows.append(y);
    }
    return m;
}

}

class TstChartLimits : public QObject {
    Q_OBJECT

    std::unique_ptr<ChartFixture> m_db;
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<TWykresForm> m_form;

    TemperatureChart* chart() const { return m_form->chart(); }

    // An object read 5, 5, 12, 12, 5, 5 °C ten minutes apart, upper limit 8 °C, charted in the
    // scale and viewed over its readings from 0 to 15 °C (or the same in °F).
    void fillFreezer(int scale)
    {
        const int object = m_db->addObject(QStringLiteral("T1"), QStringLiteral("Freezer"));
        QVERIFY(m_db->addSeries(object, { 5, 5, 12, 12, 5, 5 }, Start));
        ObjectLimits::write(m_db->store->FDConnection1, object, { std::nullopt, 8.0 });
        m_db->lists->RefreshObjects(QString());
        m_form->fillChart(*m_db->store, scale, QStringLiteral("Temperature"));
        const double t0 = double(Start.toMSecsSinceEpoch());
        const double f = scale == 1 ? 1.8 : 1.0, o = scale == 1 ? 32.0 : 0.0;
        chart()->setView({ t0, t0 + 50 * Minute }, { o, 15 * f + o });
    }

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

    void excursionSpans_data()
    {
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<TemperatureLimits>("limits");
        QTest::addColumn<AxisRange>("shown");
        QTest::addColumn<QVector<AxisRange>>("spans");
        const TemperatureLimits both { 2.0, 8.0 };
        const AxisRange all = minutes(-100, 1000);
        QTest::newRow("no limits")
            << series({ 1, 20 }) << TemperatureLimits {} << all << QVector<AxisRange> {};
        QTest::newRow("inside, on the limits too")
            << series({ 2, 5, 8 }) << both << all << QVector<AxisRange> {};
        QTest::newRow("one run in the middle")
            << series({ 5, 9, 9, 5, 5 }) << both << all << QVector<AxisRange> { minutes(10, 30) };
        // From the first reading; and the last reading counts nothing.
        QTest::newRow("from the first reading")
            << series({ 1, 1, 5 }) << both << all << QVector<AxisRange> { minutes(0, 20) };
        QTest::newRow("up to the last reading")
            << series({ 5, 9, 9 }) << both << all << QVector<AxisRange> { minutes(10, 20) };
        QTest::newRow("below then above: two runs") << series(
            { 1, 9, 5 }) << both << all << QVector<AxisRange> { minutes(0, 10), minutes(10, 20) };
        QTest::newRow("lower limit alone, negative")
            << series({ -20, -25, -19 }) << TemperatureLimits { -22.0, std::nullopt } << all
            << QVector<AxisRange> { minutes(10, 20) };
        // Only what reaches into the view; a run begun before it still shows.
        QTest::newRow("view cuts the runs")
            << series({ 9, 5, 9, 9, 5, 9, 5 }) << both << minutes(25, 35)
            << QVector<AxisRange> { minutes(20, 40) };
        QTest::newRow("a single reading") << series({ 20 }) << both << all << QVector<AxisRange> {};
    }

    void excursionSpans()
    {
        QFETCH(QVector<QPointF>, points);
        QFETCH(TemperatureLimits, limits);
        QFETCH(AxisRange, shown);
        QFETCH(QVector<AxisRange>, spans);
        QCOMPARE(ChartLimits::excursionSpans(points, limits, shown), spans);
    }

    void limitsOnScreenAndInPicture_data()
    {
        QTest::addColumn<int>("scale");
        QTest::newRow("Celsius") << 0;
        QTest::newRow("Fahrenheit") << 1;
    }

    void limitsOnScreenAndInPicture()
    {
        QFETCH(int, scale);
        fillFreezer(scale);
        const TemperatureLimits expected { std::nullopt, scale == 1 ? 46.4 : 8.0 };
        QVERIFY(
            chart()->limits().upper && std::abs(*chart()->limits().upper - *expected.upper) < 1e-9);
        QVERIFY(!chart()->limits().lower);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));

        // On the screen: the shading runs from the first 12 °C reading to the first 5 °C after
        // them (20 to 40 minutes of 50), and the dashed line stands at 8 of 15 °C.
        const double t0 = double(Start.toMSecsSinceEpoch());
        const double f = scale == 1 ? 1.8 : 1.0, o = scale == 1 ? 32.0 : 0.0;
        auto onScreen = [&](double minutesFromStart, double celsius) {
            const QPointF c = chart()->mapToPosition(
                QPointF(t0 + minutesFromStart * Minute, celsius * f + o), m_form->SeriesT);
            return QPointF(m_form->Chart1->mapFromScene(chart()->mapToScene(c)));
        };
        const QImage screen = m_form->Chart1->grab().toImage();
        const QRectF plot
            = m_form->Chart1->mapFromScene(chart()->mapToScene(chart()->plotArea())).boundingRect();
        const Marks m = marksIn(screen, plot.toAlignedRect().adjusted(2, 2, -2, -2));
        QVERIFY(!m.shadedColumns.isEmpty());
        QVERIFY(std::abs(m.shadedColumns.first() - onScreen(20, 0).x()) <= 3);
        QVERIFY(std::abs(m.shadedColumns.last() - onScreen(40, 0).x()) <= 3);
        QVERIFY(!m.redRows.isEmpty());
        QVERIFY(std::abs(m.redRows.first() - onScreen(0, 8).y()) <= 3);

        // The picture the chart template prints and saves, at its own size.
        const QSize size(900, 520);
        const QPicture picture = m_form->chartPicture(size);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            // Played back at the picture's own resolution, as the report pages do.
            p.scale(double(picture.logicalDpiX()) / image.logicalDpiX(),
                double(picture.logicalDpiY()) / image.logicalDpiY());
            p.drawPicture(0, 0, picture);
        }
        const Marks inPicture = marksIn(image, image.rect());
        QVERIFY(!inPicture.shadedColumns.isEmpty());
        QVERIFY(!inPicture.redRows.isEmpty());
        // A fifth of the picture's plot is shaded: the two readings of twenty minutes in fifty.
        const double shadedShare
            = double(m.shadedColumns.last() - m.shadedColumns.first()) / double(image.width());
        QVERIFY2(
            shadedShare > 0.25 && shadedShare < 0.45, qPrintable(QString::number(shadedShare)));
    }

    void noLimitsNothingDrawn()
    {
        const int object = m_db->addObject(QStringLiteral("T2"), QStringLiteral("Shelf"));
        QVERIFY(m_db->addSeries(object, { 5, 50, 5 }, Start));
        m_db->lists->RefreshObjects(QString());
        m_form->fillChart(*m_db->store, 0, QStringLiteral("Temperature"));
        QVERIFY(chart()->limits().isEmpty());
        const double t0 = double(Start.toMSecsSinceEpoch());
        chart()->setView({ t0, t0 + 20 * Minute }, { 0, 60 });
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        const QImage screen = m_form->Chart1->grab().toImage();
        const Marks m = marksIn(screen, screen.rect());
        QVERIFY(m.shadedColumns.isEmpty());
        QVERIFY(m.redRows.isEmpty());
    }
};

QTEST_MAIN(TstChartLimits)
#include "tst_chartlimits.moc"
