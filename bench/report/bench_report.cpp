// The measurement report at scale: OBJECTS objects with RESULTS marked results each (20 x 5,000
// = 100,000 rows unless told), prepared and written as PDF, then exported as XLS, ODS and
// semicolon text. Prints the time of each step, the file sizes, the page count and the peak
// memory of the process after each step.
//
//   bench_report [objects] [results] [language number] [out.pdf]
//
// The exported files go beside out.pdf (report.xls, report.ods, report.txt).
#include "output/MeasurementReport.h"
#include "output/export/DataExports.h"
#include "output/export/DataGrid.h"
#include "store/MeasurementStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

double peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int objects = args.size() > 1 ? args[1].toInt() : 20;
    const int results = args.size() > 2 ? args[2].toInt() : 5000;
    const int language = args.size() > 3 ? args[3].toInt() : 2;

    QTemporaryDir dir;
    const QString pdf = args.size() > 4 ? args[4] : dir.filePath(QStringLiteral("report.pdf"));
    const QString db = dir.filePath(QStringLiteral("VKDBASE.fb"));
    if (!QFile::copy(QStringLiteral(THUL_FRESH_DB), db)) {
        std::fprintf(stderr, "cannot copy the fresh database %s\n", THUL_FRESH_DB);
        return 1;
    }
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);

    try {
        MeasurementStore store(QStringLiteral("bench"));
        store.openDatabase(db);
        store.openTables();

        QElapsedTimer fillTime;
        fillTime.start();
        QSqlDatabase c = store.FDConnection1.connection();
        c.transaction();
        QSqlQuery q(c);
        for (int o = 1; o <= objects; ++o) {
            q.prepare(QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV, "
                                     "NAZWA_LONG, REZI1, REZI2) values (?, 14, ?, ?, ?, 0, 1)"));
            q.addBindValue(o);
            q.addBindValue(o);
            q.addBindValue(QStringLiteral("T%1").arg(o));
            q.addBindValue(QStringLiteral("Probe room %1").arg(o));
            q.exec();
            q.prepare(QStringLiteral(
                "insert into WYNIKI (IDOB, DATACZAS, DANE2, REZI1) values (?, ?, ?, 1)"));
            const QDateTime start(QDate(2023, 1, 1), QTime(0, 0));
            for (int r = 0; r < results; ++r) {
                q.bindValue(0, o);
                q.bindValue(1, start.addSecs(600 * r));
                q.bindValue(2, 18.0 + (r % 97) / 10.0 - o / 5.0);
                q.exec();
            }
        }
        c.commit();
        std::printf("rows:        %d objects x %d results, stored in %.1f s\n", objects, results,
            fillTime.elapsed() / 1000.0);
        const double before = peakMegabytes();

        MeasurementReport report(
            store, QStringLiteral(THUL_BIN_DIR "/"), [language] { return language; },
            [] { return 0; });
        QElapsedTimer t;
        t.start();
        report.SetupReport();
        PreparedReport prepared = report.prepareReport();
        const double prepareSeconds = t.elapsed() / 1000.0;
        const double afterPrepare = peakMegabytes();

        t.restart();
        writePdfDocument(prepared, pdf);
        const double pdfSeconds = t.elapsed() / 1000.0;
        const double afterPdf = peakMegabytes();

        std::printf("prepare:     %.2f s\n", prepareSeconds);
        std::printf("pdf:         %.2f s, %.1f MB, %s\n", pdfSeconds,
            QFileInfo(pdf).size() / 1048576.0, qPrintable(pdf));
        std::printf("pages:       %d\n", prepared.pageCount());

        t.restart();
        const DataGrid grid = DataGrid::fromReport(prepared, DataGrid::Selection::DataBands);
        std::printf("data grid:   %.2f s, %d rows x %d columns\n", t.elapsed() / 1000.0,
            int(grid.rows.size()), grid.columnCount());

        const QString folder = QFileInfo(pdf).absolutePath() + QLatin1Char('/');
        struct Step {
            const char* label;
            ExportFormat format;
            const char* file;
        };
        QVector<std::pair<const char*, double>> peaks;
        for (const Step& step : { Step { "xls", ExportFormat::Xls, "report.xls" },
                 Step { "ods", ExportFormat::Ods, "report.ods" },
                 Step { "text", ExportFormat::Text, "report.txt" } }) {
            const QString path = folder + QLatin1String(step.file);
            t.restart();
            writeReport(step.format, prepared, path);
            std::printf("%-5s        %.2f s, %.1f MB, %s\n", step.label, t.elapsed() / 1000.0,
                QFileInfo(path).size() / 1048576.0, qPrintable(path));
            peaks.append({ step.label, peakMegabytes() });
        }
        std::printf("peak memory: %.0f MB before the report, %.0f MB after preparing, %.0f MB "
                    "after the PDF",
            before, afterPrepare, afterPdf);
        for (const auto& [label, mb] : peaks)
            std::printf(", %.0f MB after %s", mb, label);
        std::printf("\n");
    } catch (const ThulError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
