// The result list with a large object, in the real main window offscreen. Prints the time to
// the first rows shown, to reach the last result with Ctrl+End, to sort, to toggle a mark and to
// delete marked results, and what the list's rows take in memory, next to what isql needs to
// fetch the same rows.
//
//   bench_lists [results = 200000]
//               [marked results to delete, comma-separated = 3000,3000r,200000] [cache folder]
//
// A count marks results spread evenly over the list, every page of the table holding some (the
// most the database has to write); with "r" it marks one run of neighbouring results, as marking
// by date does.
//
// The results are stored as the import stores them (every column filled, each with its own
// import time). With a cache folder the filled database is kept there and copied for each run.
#include "shell/ErrorBox.h"
#include "shell/THULData.h"
#include "store/MeasurementLists.h"
#include "store/MeasurementStore.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// Resident memory now, in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

double cpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Wall time and the process's processor time: on a shared machine the second tells what the
// work itself costs.
class Stopwatch {
public:
    Stopwatch() { restart(); }
    void restart()
    {
        m_wall.start();
        m_cpu = cpuMs();
    }
    double wall() const { return m_wall.nsecsElapsed() / 1e6; }
    QByteArray text() const
    {
        return QByteArray::number(wall(), 'f', 1) + " ms (cpu "
            + QByteArray::number(cpuMs() - m_cpu, 'f', 1) + " ms)";
    }

private:
    QElapsedTimer m_wall;
    double m_cpu = 0;
};

void fill(const QString& path, int count)
{
    Database db(QStringLiteral("fill"));
    db.setDatabaseName(path);
    db.open();
    db.exec(QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV, REZI2) values "
                           "(1, 14, 1, 'Big', 0)"));
    db.exec(QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV, REZI2) values "
                           "(2, 14, 2, 'Small', 0)"));
    // Generated inside the engine: a million single inserts from here would take minutes.
    db.exec(QStringLiteral(
        "execute block as declare i integer = 0; begin while (i < %1) do begin "
        "insert into WYNIKI (IDOB, DATACZAS, DATA_IMPORT, DANE1, DANE2, DANE3, DANE4, REZI1, REZC) "
        "values (1, dateadd(:i * 10 minute to timestamp '2005-01-01 00:00:00'), "
        "dateadd(:i second to timestamp '2024-06-01 12:00:00'), 0, 15 + mod(:i * 7, 200) / 10.0, "
        "mod(:i * 7919, 16777216), 0, 0, ''); i = i + 1; end end")
                .arg(count));
    db.exec(QStringLiteral("insert into WYNIKI (IDOB, DATACZAS, DANE2, REZI1) values (2, "
                           "'2024-01-01 10:00', 21.5, 0)"));
}

// Marks every k-th result of the big object so that `marked` are marked, spread over the list,
// or the first `marked` as one run.
void mark(const QString& path, int count, int marked, bool run)
{
    Database db(QStringLiteral("mark"));
    db.setDatabaseName(path);
    db.open();
    db.exec(QStringLiteral("update WYNIKI set REZI1 = 0 where IDOB = 1"));
    if (run) {
        // The bound first: an IN over a subquery would run the subquery for every row.
        QSqlQuery q(db.connection());
        q.exec(QStringLiteral("select max(IDWYN) from (select first %1 IDWYN from WYNIKI where "
                              "IDOB = 1 order by IDWYN)")
                   .arg(marked));
        const int last = q.next() ? q.value(0).toInt() : 0;
        q.finish();
        db.exec(
            QStringLiteral("update WYNIKI set REZI1 = 1 where IDOB = 1 and IDWYN <= ?"), { last });
        return;
    }
    const int step = std::max(1, count / std::max(1, marked));
    db.exec(QStringLiteral("update WYNIKI set REZI1 = 1 where IDOB = 1 and mod(IDWYN, %1) = 0 "
                           "rows %2")
                .arg(step)
                .arg(marked));
}

int scalar(const QString& path, const QString& sql)
{
    Database db(QStringLiteral("count"));
    db.setDatabaseName(path);
    db.open();
    QSqlQuery q(db.connection());
    q.exec(sql);
    return q.next() ? q.value(0).toInt() : -1;
}

void pressCtrlEnd(QTableView* grid)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(grid, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(grid, &release);
    QCoreApplication::processEvents();
}

}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Each figure as soon as it is measured, also into a pipe.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200000;
    QList<std::pair<int, bool>> deletions;
    for (QString n :
        (argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("3000,3000r,200000"))
            .split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const bool run = n.endsWith(QLatin1Char('r'));
        if (run)
            n.chop(1);
        if (n.toInt() > 0 && n.toInt() <= count)
            deletions.append({ n.toInt(), run });
    }
    const QString cache = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    setErrorPresenter([](QWidget*, const QString& m) { qFatal("error: %s", qPrintable(m)); });

    TestDatabase file;
    Stopwatch timer;
    const QString cached = cache.isEmpty()
        ? QString()
        : QDir(cache).filePath(QStringLiteral("lists_%1.fb").arg(count));
    if (!cached.isEmpty() && QFile::exists(cached)) {
        QFile::remove(file.path());
        QFile::copy(cached, file.path());
        QFile::setPermissions(file.path(), QFile::ReadOwner | QFile::WriteOwner);
    } else {
        fill(file.path(), count);
        if (!cached.isEmpty()) {
            QDir().mkpath(cache);
            QFile::copy(file.path(), cached);
        }
    }
    printf("results in the object:                 %d (database ready in %.1f s)\n", count,
        timer.wall() / 1e3);

    {
        THULData windows(file.folder(), file.folder() + QStringLiteral("/Mervo.cfp"));
        TMainUniTHULForm& w = windows.MainUniTHULForm;
        QTableView* grid = w.JvDBUGTemp_details;
        w.show();
        timer.restart();
        while (!w.databaseReady())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        printf("start-up to first rows shown:          %s\n", timer.text().constData());

        // The list as opened: the memory of its first rows is the base.
        w.store().FDQWyniki.close();
        QCoreApplication::processEvents();
        const qint64 emptyList = residentBytes();
        timer.restart();
        w.RefreshResults(QString());
        QCoreApplication::processEvents();
        printf("list opens (first rows shown):         %s\n", timer.text().constData());

        grid->setFocus();
        timer.restart();
        pressCtrlEnd(grid);
        const QByteArray end = timer.text();
        const int reached = grid->currentIndex().row();
        printf("Ctrl+End:                              %s, row %d of %d%s\n", end.constData(),
            reached + 1, count, reached == count - 1 ? "" : " (not the last)");
        if (reached != count - 1) {
            // What it takes to get there anyway: scrolling to the bottom until all are read.
            timer.restart();
            while (grid->model()->canFetchMore({}))
                grid->model()->fetchMore({});
            grid->scrollToBottom();
            w.store().FDQWyniki.setCurrentRow(grid->model()->rowCount() - 1);
            QCoreApplication::processEvents();
            printf("scroll to the last row:                %s\n", timer.text().constData());
        }
        const qint64 listBytes = residentBytes() - emptyList;
        printf("list memory:                           %.1f MB, %.1f bytes a row\n",
            listBytes / 1048576.0, double(listBytes) / count);

        timer.restart();
        w.lists().toggleResultMark();
        printf("toggle one mark:                       %s\n", timer.text().constData());

        // Each way of each column; the descending temperature order stays in force below.
        for (const QString& field : { QStringLiteral("DATACZAS"), QStringLiteral("DANE2") }) {
            for (bool ascending : { true, false }) {
                timer.restart();
                w.lists().jvdbWynikiUserSort(field, ascending);
                QCoreApplication::processEvents();
                printf("sort by %-9s %-4s (first rows):    %s\n", qPrintable(field),
                    ascending ? "asc" : "desc", timer.text().constData());
            }
        }
        timer.restart();
        pressCtrlEnd(grid);
        printf("Ctrl+End in the sorted list:           %s, row %d\n", timer.text().constData(),
            grid->currentIndex().row() + 1);
        w.close();
    }

    for (const auto& [marked, run] : deletions) {
        mark(file.path(), count, marked, run);
        const int before = scalar(file.path(), QStringLiteral("select count(*) from WYNIKI"));
        const int toGo
            = scalar(file.path(), QStringLiteral("select count(*) from WYNIKI where REZI1 = 1"));
        THULData windows(file.folder(), file.folder() + QStringLiteral("/Mervo.cfp"));
        TMainUniTHULForm& w = windows.MainUniTHULForm;
        w.show();
        while (!w.databaseReady())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        timer.restart();
        w.lists().deleteMarkedResults();
        QCoreApplication::processEvents();
        const QByteArray took = timer.text();
        w.close();
        const int after = scalar(file.path(), QStringLiteral("select count(*) from WYNIKI"));
        printf("delete %6d marked results, %-6s:  %s (%d rows gone)\n", toGo,
            run ? "a run" : "spread", took.constData(), before - after);
    }

    double isql = -1;
    QString isqlPath = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (!isqlPath.isEmpty()) {
        QProcess p;
        timer.restart();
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
        isql = timer.wall();
    }
    printf("isql-fb fetching the remaining rows:   %.1f ms\n", isql);
    return 0;
}
