// The chart window at scale: one object with POINTS marked readings every 10 minutes, opened as
// actChart opens it, for 100,000 and then 1,000,000 points unless told one size. Prints the time
// from the action to the first painted chart (goals: 0.3 s for 100,000 points, 1 s for a
// million), of one zoom step, one scroll step, a repaint with every point in view, and of the
// picture drawn for printing.
//
//   bench_chart [points]
#include "output/chart/ChartData.h"
#include "output/chart/TemperatureChart.h"
#include "output/chart/UnChart.h"
#include "store/MeasurementLists.h"
#include "store/MeasurementStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Processor time of the whole process in milliseconds, so it counts every thread's work and none
// of the waiting; for example, 2 s and 500,000,000 ns give 2500 ms.
double cpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Returns the milliseconds since the timer's last start or restart and restarts it, so each call
// times only the step since the previous call; a call whose result is ignored just moves the
// starting point.
double ms(QElapsedTimer& t)
{
    const double v = t.nsecsElapsed() / 1e6;
    t.restart();
    return v;
}

}

// Returns 1 when the fresh database cannot be copied or a ThulError escapes, otherwise 0; goalMs
// only decides whether the opening is reported as met or missed.
int run(int points, double goalMs)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("VKDBASE.fb"));
    if (!QFile::copy(QStringLiteral(THUL_FRESH_DB), db)) {
        std::fprintf(stderr, "cannot copy the fresh database %s\n", THUL_FRESH_DB);
        return 1;
    }
    // Owner read and write are set so the copy can be written whatever the source file's
    // permissions.
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);

    try {
        MeasurementStore store(QStringLiteral("bench%1").arg(points));
        store.openDatabase(db);
        store.openTables();
        // The single object, IDOB 1, that every inserted reading refers to.
        store.FDConnection1.exec(QStringLiteral(
            "insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV, NAZWA_LONG, REZI1, REZI2) "
            "values (1, 14, 1, 'T1', 'Bench', 0, 1)"));
        QElapsedTimer t;
        t.start();
        {
            QSqlDatabase c = store.FDConnection1.connection();
            // All inserts go into one transaction, committed once after the loop.
            c.transaction();
            QSqlQuery q(c);
            q.prepare(QStringLiteral(
                "insert into WYNIKI (IDOB, DATACZAS, DANE2, REZI1) values (1, ?, ?, 1)"));
            const QDateTime start(QDate(2023, 1, 1), QTime(0, 0));
            for (int i = 0; i < points; ++i) {
                // Readings are 600 s apart from 2023-01-01 00:00, so point 144 falls exactly one
                // day later.
                q.bindValue(0, start.addSecs(600LL * i));
                // A daily wave of amplitude 8 around 20, plus 0.1 times i modulo 7; for example, i
                // = 36 gives about 20 + 8 + 0.1 = 28.1.
                q.bindValue(1, 20 + 8 * std::sin(i / 144.0 * 6.283) + (i % 7) * 0.1);
                q.exec();
            }
            c.commit();
        }
        std::printf("points                         %d\n", points);
        std::printf("database filled                %8.0f ms\n", ms(t));

        MeasurementLists lists(store);
        lists.RefreshObjects(QString());
        QWidget main;
        main.resize(1411, 662);
        main.show();
        TWykresForm form(&main);
        form.show();
        QCoreApplication::processEvents();
        // Discards the time spent on window setup so the next measurement starts here.
        ms(t);

        // Where the opening's time goes: the result list's rows from the database, then the
        // points taken from them.
        lists.RefreshResults(QString());
        ms(t);
        store.FDQWyniki.fetchAll();
        std::printf("the list's rows fetched        %8.1f ms\n", ms(t));
        const QVector<QPointF> read = ChartData::readMarkedPoints(store, 0);
        std::printf("points from the fetched rows   %8.1f ms (%lld points)\n", ms(t),
            static_cast<long long>(read.size()));
        // The list is refreshed again after the fetch and that time is dropped, so the opening
        // measured below starts from the list as RefreshResults leaves it.
        lists.RefreshResults(QString());
        ms(t);

        // Processor time covers only fillChart and the first grab.
        const double cpu0 = cpuMs();
        form.fillChart(store, 0, QStringLiteral("Temperature"));
        const double fill = ms(t);
        // grab renders the form, which forces the paint that is being timed.
        form.grab();
        const double paint = ms(t);
        const double cpu = cpuMs() - cpu0;
        std::printf("opening: read and plot         %8.1f ms\n", fill);
        std::printf("opening: first paint           %8.1f ms\n", paint);
        std::printf("opening: action to chart       %8.1f ms (goal under %.0f ms: %s)\n",
            fill + paint, goalMs, fill + paint < goalMs ? "met" : "missed");
        // On a shared machine the wall clock includes waiting for a core.
        std::printf("opening: processor time        %8.1f ms\n", cpu);

        // Each click is followed by a grab, so the figure includes the repaint.
        form.BitBtn2->click();
        form.grab();
        std::printf("zoom in step (with repaint)    %8.1f ms\n", ms(t));
        form.BitBtn5->click();
        form.grab();
        std::printf("scroll step (with repaint)     %8.1f ms\n", ms(t));

        // Every point in view.
        const QVector<QPointF>& all = form.chart()->points();
        // The time range is set from the first point's x to the last point's, while the value
        // range is kept unchanged.
        form.chart()->setView(
            { all.constFirst().x(), all.constLast().x() }, form.chart()->valueView());
        form.grab();
        std::printf("all points in view (repaint)   %8.1f ms\n", ms(t));
        form.BitBtn3->click();
        form.grab();
        std::printf("zoom out step, all in view     %8.1f ms\n", ms(t));

        form.BitBtn4->click();
        // Drops the time of the BitBtn4 click so that the picture recording is timed alone.
        ms(t);
        const QPicture picture = form.chartPicture(QSize(1047, 597));
        const double draw = ms(t);
        QImage image(1047, 597, QImage::Format_RGB32);
        {
            QPainter p(&image);
            p.drawPicture(0, 0, picture);
        }
        std::printf("print picture: record, first   %8.1f ms\n", draw);
        std::printf("print picture: play back       %8.1f ms\n", ms(t));
        // A second recording at the same size, timed separately from the first.
        form.chartPicture(QSize(1047, 597));
        std::printf("print picture: record again    %8.1f ms\n", ms(t));
    } catch (const ThulError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    // Falls back to the offscreen platform only when the environment names none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (app.arguments().size() > 1) {
        const int points = app.arguments()[1].toInt();
        // A size above 100,000 gets the 1000 ms goal and any other the 300 ms one; for example,
        // 500000 is measured against 1000 ms.
        return run(points, points > 100000 ? 1000 : 300);
    }
    // The million-point run follows only when the 100,000-point run returns 0.
    if (const int failed = run(100000, 300))
        return failed;
    std::printf("\n");
    return run(1000000, 1000);
}
