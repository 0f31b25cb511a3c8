// The measurement report at scale: OBJECTS objects with RESULTS marked results each, prepared
// and written as PDF, then exported as XLS, ODS and semicolon text. Prints the time of each
// step, the file sizes, the page count and the peak memory of preparing and writing the PDF.
// When LibreOffice is installed, it converts the same rows (the semicolon text) to PDF,
// headless, and the ratio of the two runs is printed; LibreOffice is only a measuring stick.
//
//   bench_report [objects results] [--million] [--language N] [--out out.pdf] [--no-exports]
//                [--no-soffice]
//
// Default: 20 x 5,000 = 100,000 rows. --million: 1 x 1,000,000 (LibreOffice is skipped there:
// a sheet holds barely more rows). The exported files go beside out.pdf. The rows are stored
// by a child process, so the memory figures are those of the report alone.
#include "output/MeasurementReport.h"
#include "output/export/DataExports.h"
#include "output/export/DataGrid.h"
#include "store/MeasurementStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Megabytes of a line of /proc/self/status (VmRSS, VmHWM).
double statusMegabytes(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Starts the peak over again at the present size, so a later VmHWM covers what follows.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

int fill(const QString& db, int objects, int results)
{
    MeasurementStore store(QStringLiteral("fill"));
    store.openDatabase(db);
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
            q.bindValue(1, start.addSecs(60 * r));
            q.bindValue(2, 18.0 + (r % 97) / 10.0 - o / 5.0);
            if (!q.exec()) {
                std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
                return 1;
            }
        }
    }
    return c.commit() ? 0 : 1;
}

struct ChildRun {
    bool ran = false;
    double seconds = 0;
    double peakMegabytes = 0;
};

// Runs a program to its end with its output discarded; the peak is that of its largest process.
ChildRun runChild(const QStringList& command)
{
    ChildRun out;
    QElapsedTimer t;
    t.start();
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0)
        return out;
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<QByteArray> args;
        for (const QString& a : command)
            args.push_back(a.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    out.seconds = t.elapsed() / 1000.0;
    out.peakMegabytes = usage.ru_maxrss / 1024.0;
    out.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

// LibreOffice converting the semicolon text to PDF, headless, with a profile of its own that a
// first conversion has already set up (as on a desktop where it was used before).
ChildRun libreOffice(const QString& soffice, const QString& csv, const QString& folder)
{
    const QString profile
        = QStringLiteral("-env:UserInstallation=file://%1/lo-profile").arg(folder);
    const QString outDir = folder + QStringLiteral("/lo");
    QDir().mkpath(outDir);
    auto convert = [&](const QString& file) {
        return runChild({ soffice, profile, QStringLiteral("--headless"),
            QStringLiteral("--infilter=CSV:59,34,76,1"), QStringLiteral("--convert-to"),
            QStringLiteral("pdf"), QStringLiteral("--outdir"), outDir, file });
    };
    const QString warm = folder + QStringLiteral("/warm.csv");
    QFile w(warm);
    if (w.open(QIODevice::WriteOnly))
        w.write("a;b\r\n1;2\r\n");
    w.close();
    convert(warm);
    ChildRun run = convert(csv);
    const QString written
        = outDir + u'/' + QFileInfo(csv).completeBaseName() + QStringLiteral(".pdf");
    run.ran = run.ran && QFileInfo::exists(written);
    return run;
}

}

int main(int argc, char** argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--fill") == 0) {
        QCoreApplication app(argc, argv);
        return fill(QString::fromLocal8Bit(argv[2]), atoi(argv[3]), atoi(argv[4]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    auto option = [&](const char* name) { return args.removeAll(QLatin1String(name)) > 0; };
    auto valueOf = [&](const char* name, const QString& fallback) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        if (i < 0 || i + 1 >= args.size())
            return fallback;
        const QString v = args[i + 1];
        args.remove(i, 2);
        return v;
    };
    const bool million = option("--million");
    const bool noExports = option("--no-exports");
    bool noSoffice = option("--no-soffice");
    const int language = valueOf("--language", QStringLiteral("2")).toInt();
    QTemporaryDir dir;
    const QString pdf = valueOf("--out", dir.filePath(QStringLiteral("report.pdf")));
    const int objects = million ? 1 : args.size() > 0 ? args[0].toInt() : 20;
    const int results = million ? 1000000 : args.size() > 1 ? args[1].toInt() : 5000;
    const qint64 rows = qint64(objects) * results;
    if (rows > 200000)
        noSoffice = true;

    const QString db = dir.filePath(QStringLiteral("VKDBASE.fb"));
    if (!QFile::copy(QStringLiteral(THUL_FRESH_DB), db)) {
        std::fprintf(stderr, "cannot copy the fresh database %s\n", THUL_FRESH_DB);
        return 1;
    }
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    QElapsedTimer fillTime;
    fillTime.start();
    if (QProcess::execute(app.applicationFilePath(),
            { QStringLiteral("--fill"), db, QString::number(objects), QString::number(results) })
        != 0) {
        std::fprintf(stderr, "cannot store the rows\n");
        return 1;
    }
    std::printf("rows:        %d objects x %d results = %lld, stored in %.1f s\n", objects, results,
        rows, fillTime.elapsed() / 1000.0);

    try {
        MeasurementStore store(QStringLiteral("bench"));
        store.openDatabase(db);
        store.openTables();
        MeasurementReport report(
            store, QStringLiteral(THUL_BIN_DIR "/"), [language] { return language; },
            [] { return 0; });
        const double before = statusMegabytes("VmRSS");
        resetPeak();

        QElapsedTimer t;
        t.start();
        report.SetupReport();
        PreparedReport prepared = report.prepareReport();
        const double prepareSeconds = t.elapsed() / 1000.0;
        const double afterPrepare = statusMegabytes("VmHWM");

        t.restart();
        writePdfDocument(prepared, pdf);
        const double pdfSeconds = t.elapsed() / 1000.0;
        const double reportPeak = statusMegabytes("VmHWM");

        std::printf("prepare:     %.2f s, peak %.0f MB\n", prepareSeconds, afterPrepare);
        std::printf("pdf:         %.2f s, %.1f MB, %s\n", pdfSeconds,
            QFileInfo(pdf).size() / 1048576.0, qPrintable(pdf));
        std::printf("pages:       %d\n", prepared.pageCount());
        std::printf("report->pdf: %.2f s, peak %.0f MB (%.0f MB before the report)\n",
            prepareSeconds + pdfSeconds, reportPeak, before);

        const QString folder = QFileInfo(pdf).absolutePath();
        const QString csv = folder + QStringLiteral("/report.txt");
        if (!noExports || !noSoffice) {
            t.restart();
            writeReport(ExportFormat::Text, prepared, csv);
            std::printf("text         %.2f s, %.1f MB, %s\n", t.elapsed() / 1000.0,
                QFileInfo(csv).size() / 1048576.0, qPrintable(csv));
        }
        if (!noExports) {
            t.restart();
            const DataGrid grid = DataGrid::fromReport(prepared, DataGrid::Selection::DataBands);
            std::printf("data grid:   %.2f s, %d rows x %d columns\n", t.elapsed() / 1000.0,
                int(grid.rows.size()), grid.columnCount());
            for (const auto& [label, format, file] :
                { std::tuple { "xls", ExportFormat::Xls, "report.xls" },
                    std::tuple { "ods", ExportFormat::Ods, "report.ods" } }) {
                const QString path = folder + u'/' + QLatin1String(file);
                t.restart();
                writeReport(format, prepared, path);
                std::printf("%-5s        %.2f s, %.1f MB, %s\n", label, t.elapsed() / 1000.0,
                    QFileInfo(path).size() / 1048576.0, qPrintable(path));
            }
            std::printf("peak memory: %.0f MB after the exports\n", statusMegabytes("VmHWM"));
        }

        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (!noSoffice && !soffice.isEmpty()) {
            // The same file name for both, so LibreOffice reads it as text separated by ";".
            const QString sameRows = dir.filePath(QStringLiteral("rows.csv"));
            QFile::copy(csv, sameRows);
            const ChildRun lo = libreOffice(soffice, sameRows, dir.path());
            if (lo.ran) {
                const double ours = prepareSeconds + pdfSeconds;
                std::printf("libreoffice: %.2f s, peak %.0f MB (the same rows, CSV to PDF)\n",
                    lo.seconds, lo.peakMegabytes);
                std::printf("ratio:       %.1fx faster than LibreOffice, %.2f of its memory\n",
                    lo.seconds / ours, reportPeak / lo.peakMegabytes);
            } else {
                std::printf("libreoffice: the conversion failed\n");
            }
        }
    } catch (const ThulError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
