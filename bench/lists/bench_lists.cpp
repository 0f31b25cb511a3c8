// The result list with a large object: 200,000 results in a temporary database. Prints the time to
// the first rows shown, to scroll to the last row, to toggle a mark and to sort, and the peak
// memory, next to what isql needs to fetch the same rows.
#include "shell/ErrorBox.h"
#include "shell/THULData.h"
#include "store/MeasurementLists.h"
#include "store/MeasurementStore.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>
#include <sys/resource.h>

static long peakKb()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200000;
    setErrorPresenter([](QWidget*, const QString& m) { qFatal("error: %s", qPrintable(m)); });

    TestDatabase file;
    {
        Database db(QStringLiteral("fill"));
        db.setDatabaseName(file.path());
        db.open();
        db.exec(QStringLiteral(
            "insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV) values (1, 14, 1, 'Probe')"));
        QSqlDatabase c = db.connection();
        c.transaction();
        QSqlQuery q(c);
        q.prepare(QStringLiteral(
            "insert into WYNIKI (IDOB, DATACZAS, DANE2, DANE3, REZI1) values (1, ?, ?, ?, 0)"));
        QDateTime t(QDate(2020, 1, 1), QTime(0, 0));
        for (int i = 0; i < count; ++i) {
            q.bindValue(0, t.addSecs(600LL * i));
            q.bindValue(1, 20.0 + (i % 100) / 10.0);
            q.bindValue(2, i);
            q.exec();
        }
        c.commit();
    }
    long baseKb = peakKb();

    double firstRows, refresh, scroll, toggle, sort;
    long peak;
    {
        THULData windows(file.folder(), file.folder() + QStringLiteral("/Mervo.cfp"));
        TMainUniTHULForm& w = windows.MainUniTHULForm;
        w.show();
        QElapsedTimer timer;
        timer.start();
        while (!w.databaseReady())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        firstRows = timer.nsecsElapsed() / 1e6;

        timer.restart();
        w.RefreshResults(QString());
        QCoreApplication::processEvents();
        refresh = timer.nsecsElapsed() / 1e6;

        timer.restart();
        QTableView* grid = w.JvDBUGTemp_details;
        while (grid->model()->canFetchMore({}))
            grid->model()->fetchMore({});
        grid->scrollToBottom();
        w.store().FDQWyniki.setCurrentRow(grid->model()->rowCount() - 1);
        QCoreApplication::processEvents();
        scroll = timer.nsecsElapsed() / 1e6;

        timer.restart();
        w.lists().toggleResultMark();
        toggle = timer.nsecsElapsed() / 1e6;

        timer.restart();
        w.lists().jvdbWynikiUserSort(QStringLiteral("DANE2"), false);
        QCoreApplication::processEvents();
        sort = timer.nsecsElapsed() / 1e6;
        peak = peakKb();
        w.close();
    }
    // The window's connection is closed now, so isql can open the file.

    double isql = -1;
    QString isqlPath = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (!isqlPath.isEmpty()) {
        QProcess p;
        QElapsedTimer timer;
        timer.start();
        p.start(isqlPath,
            { QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("sysdba"), file.path() });
        p.waitForStarted();
        p.write("set count on;\nselect * from WYNIKI where IDOB = 1;\nquit;\n");
        p.closeWriteChannel();
        QByteArray tail;
        while (p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(100);
            tail = (tail + p.readAllStandardOutput()).right(200);
        }
        tail += p.readAllStandardOutput();
        if (!tail.contains("Records affected"))
            printf("isql did not fetch the rows: %s\n", p.readAllStandardError().constData());
        isql = timer.nsecsElapsed() / 1e6;
    }

    printf("results in the object:                 %d\n", count);
    printf("start-up to first rows shown:          %.1f ms\n", firstRows);
    printf("RefreshResults (first rows shown):     %.1f ms\n", refresh);
    printf("scroll to the last row:                %.1f ms\n", scroll);
    printf("toggle one mark:                       %.1f ms\n", toggle);
    printf("sort by temperature (first rows):      %.1f ms\n", sort);
    printf("peak memory: %.1f MB (%.1f MB before the window)\n", peak / 1024.0, baseKb / 1024.0);
    printf("isql-fb fetching the same rows:        %.1f ms\n", isql);
    return 0;
}
