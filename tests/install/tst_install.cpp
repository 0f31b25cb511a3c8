// The installation as a user's machine gets it: `cmake --install` into an empty prefix, every
// file where the desktop expects it, the metadata accepted by the desktop's own validators, and
// the installed thulctl working from there with a fresh home and no build folder.
#include "store/Database.h"

#include <QProcess>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// The application id that THUL_APP_ID supplies at build time; it names the installed desktop, icon
// and metainfo files and the share and data folders.
const QString Id = QStringLiteral(THUL_APP_ID);

// What run reports: the exit code and everything the program wrote to stdout and stderr together.
struct Run {
    // Stays -1 when the program crashed or did not finish in time, so a check for 0 fails in both
    // cases.
    int exitCode = -1;
    QString out;
};

// Starts the program, waits up to five minutes and collects its output; with no folder given, the
// child keeps this test's working directory.
Run run(const QString& program, const QStringList& args,
    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
    const QString& folder = QString())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(program, args);
    // On timeout the default Run comes back: exit code -1 and empty output.
    if (!p.waitForFinished(300000))
        return {};
    // A crash counts as -1 rather than whatever exit code QProcess holds for it; output is read
    // only after the process has ended.
    return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
        QString::fromLocal8Bit(p.readAll()) };
}

// A new account: nothing but a home folder, the system's programs and no build folder.
QProcessEnvironment freshHome(const QTemporaryDir& home)
{
    // Starts empty rather than from the system environment, so nothing from the developer's shell
    // or build setup reaches the program.
    QProcessEnvironment env;
    // Only the system folders, so the installed program must run on its own without tools from the
    // build tree.
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    // A sanitized build's settings travel along (the engine's own leaks are not ours to report).
    const QProcessEnvironment outer = QProcessEnvironment::systemEnvironment();
    // Copies every variable ending in SAN_OPTIONS, such as ASAN_OPTIONS or LSAN_OPTIONS, so a
    // sanitized child keeps the suppressions the outer run was given.
    for (const QString& name : outer.keys())
        if (name.endsWith(QLatin1String("SAN_OPTIONS")))
            env.insert(name, outer.value(name));
    return env;
}

} // namespace

// initTestCase installs once into m_prefix, and every later test reads that prefix; QtTest runs
// initTestCase first, so the install exists before any check.
class TstInstall : public QObject {
    Q_OBJECT

    QTemporaryDir m_prefix;

    // Turns a path relative to the install prefix into an absolute one.
    QString installed(const QString& relative) const { return m_prefix.filePath(relative); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        // Installs from THUL_BUILD_DIR into the temporary prefix with the cmake that THUL_CMAKE
        // names; the output is shown on failure.
        Run r = run(QStringLiteral(THUL_CMAKE),
            { QStringLiteral("--install"), QStringLiteral(THUL_BUILD_DIR),
                QStringLiteral("--prefix"), m_prefix.path() });
        QVERIFY2(r.exitCode == 0, qPrintable(r.out));
    }

    void everyFileInPlace_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString& f : { QStringLiteral("bin/thul"), QStringLiteral("bin/thulctl"),
                 QStringLiteral("share/applications/%1.desktop"),
                 QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg"),
                 QStringLiteral("share/metainfo/%1.metainfo.xml"),
                 QStringLiteral("lib/udev/rules.d/69-thul-logger.rules"),
                 QStringLiteral("share/%1/database/VKDBASE.fb"),
                 QStringLiteral("share/%1/MervTHULchart.fr3"),
                 QStringLiteral("share/%1/MervTHULlogo.png") })
            QTest::newRow(qPrintable(f)) << f.arg(Id);
        // Each language gets report and summary templates; for example "pl" and "rep" give
        // share/<id>/MervTHULrep_plT.fr3.
        for (const QString& lang : { QStringLiteral("en"), QStringLiteral("pl"),
                 QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("es"),
                 QStringLiteral("ru"), QStringLiteral("it") }) {
            for (const QString& kind : { QStringLiteral("rep"), QStringLiteral("sum") }) {
                const QString t = QStringLiteral("share/%1/MervTHUL%2_%3T.fr3").arg(Id, kind, lang);
                QTest::newRow(qPrintable(t)) << t;
            }
            // English gets its templates but no .lng file or flag.
            if (lang == QLatin1String("en"))
                continue; // English is built in
            for (const QString& f :
                { QStringLiteral("share/%1/%2.lng"), QStringLiteral("share/%1/flag_%2.svg") })
                QTest::newRow(qPrintable(f.arg(Id, lang))) << f.arg(Id, lang);
        }
    }

    void everyFileInPlace()
    {
        QFETCH(QString, file);
        QFileInfo info(installed(file));
        // An empty file fails as well as a missing one; the file's path is the failure message.
        QVERIFY2(info.isFile() && info.size() > 0, qPrintable(file));
        if (file.startsWith(QLatin1String("bin/")))
            QVERIFY(info.isExecutable());
    }

    void noDatabaseBesideThePrograms()
    {
        // One there would be taken for a portable copy and hold every user's data.
        QCOMPARE(QDir(installed(QStringLiteral("bin"))).entryList(QDir::Files),
            QStringList({ QStringLiteral("thul"), QStringLiteral("thulctl") }));
    }

    void desktopValidatorsAccept_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("desktop file")
            << QStringLiteral("desktop-file-validate")
            << QStringList { installed(QStringLiteral("share/applications/%1.desktop").arg(Id)) };
        QTest::newRow("AppStream")
            << QStringLiteral("appstreamcli")
            << QStringList { QStringLiteral("validate"), QStringLiteral("--no-net"),
                   installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(Id)) };
    }

    void desktopValidatorsAccept()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        Run r = run(tool, args);
        QVERIFY2(r.exitCode == 0, qPrintable(r.out));
        // A zero exit code is not enough: any line mentioning "error", in any case, also fails.
        QVERIFY2(!r.out.contains(QLatin1String("error"), Qt::CaseInsensitive), qPrintable(r.out));
    }

    void udevRuleTouchesOnlyTheLoggers()
    {
        QFile rules(installed(QStringLiteral("lib/udev/rules.d/69-thul-logger.rules")));
        QVERIFY(rules.open(QIODevice::ReadOnly | QIODevice::Text));
        int access = 0;
        int latency = 0;
        while (!rules.atEnd()) {
            // Blank lines and comment lines are skipped; every other line must match the FTDI
            // vendor 0403 and serials starting with PP.
            const QString line = QString::fromUtf8(rules.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            QVERIFY2(line.contains(QLatin1String("idVendor}==\"0403\""))
                    && line.contains(QLatin1String("serial}==\"PP*\"")),
                qPrintable(line));
            access += line.contains(QLatin1String("TAG+=\"uaccess\""));
            latency += line.contains(QLatin1String("ATTR{latency_timer}=\"2\""));
        }
        // Exactly two rules grant access to the logged-in user, and exactly one sets the latency
        // timer to 2.
        QCOMPARE(access, 2);
        QCOMPARE(latency, 1);
    }

    void installedThulctlWorksInAFreshHome()
    {
        QTemporaryDir home;
        QProcessEnvironment env = freshHome(home);
        // A Polish locale and time zone test the program outside an English setting.
        env.insert(QStringLiteral("LANG"), QStringLiteral("pl_PL.UTF-8"));
        env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Warsaw"));
        const QString thulctl = installed(QStringLiteral("bin/thulctl"));

        // The first run in a fresh home must create the user's database under XDG_DATA_HOME.
        Run r = run(
            thulctl, { QStringLiteral("import"), QStringLiteral("--simulate") }, env, home.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.out));
        const QString database
            = home.filePath(QStringLiteral(".local/share/%1/VKDBASE.fb").arg(Id));
        QVERIFY(QFileInfo::exists(database));
        {
            // The block ends this Database object's life before thulctl exports from the same
            // file.
            Database db(QStringLiteral("mark"));
            db.setDatabaseName(database);
            db.open();
            // Sets REZI2 on the object with the lowest IDOB and REZI1 on its WYNIKI rows before
            // the exports run.
            db.exec(QStringLiteral(
                "update OBIEKTY set REZI2 = 1 where IDOB = (select min(IDOB) from OBIEKTY)"));
            db.exec(QStringLiteral(
                "update WYNIKI set REZI1 = 1 where IDOB = (select min(IDOB) from OBIEKTY)"));
        }
        // The report templates and the logo come from the installed data folder.
        for (const QString& format : { QStringLiteral("pdf"), QStringLiteral("txt") }) {
            const QString out = home.filePath(QStringLiteral("out.") + format);
            r = run(thulctl,
                { QStringLiteral("export"), QStringLiteral("--format"), format,
                    QStringLiteral("--out"), out },
                env, home.path());
            QVERIFY2(r.exitCode == 0, qPrintable(r.out));
            // More than 1000 bytes rules out an empty or header-only export.
            QVERIFY2(QFileInfo(out).size() > 1000, qPrintable(format));
        }
    }

    // Programs started together on a new account (autostart, a double click) race to make the
    // user's database; none may replace the one another has already made and opened.
    void firstStartsAtTheSameMomentKeepOneDatabase()
    {
        QTemporaryDir home;
        QProcessEnvironment env = freshHome(home);
        std::vector<std::unique_ptr<QProcess>> runs;
        // All four start before any is waited on, so they reach the first start at about the same
        // moment.
        for (int i = 0; i < 4; ++i) {
            runs.push_back(std::make_unique<QProcess>());
            runs.back()->setProcessEnvironment(env);
            runs.back()->setProcessChannelMode(QProcess::MergedChannels);
            runs.back()->start(installed(QStringLiteral("bin/thulctl")),
                { QStringLiteral("summary"), QStringLiteral("--format"), QStringLiteral("csv") });
        }
        int succeeded = 0;
        for (auto& p : runs) {
            QVERIFY(p->waitForFinished(300000));
            const QString out = QString::fromLocal8Bit(p->readAll());
            // "Cannot create" in any output fails the test, even when that run's exit code was 0.
            QVERIFY2(!out.contains(QStringLiteral("Cannot create")), qPrintable(out));
            succeeded += p->exitCode() == 0;
        }
        // Some runs may fail, but at least one must succeed.
        QVERIFY(succeeded >= 1);
        const QDir folder(home.filePath(QStringLiteral(".local/share/") + Id));
        // Exactly one file, named Database::FileName, may remain in the data folder.
        QCOMPARE(folder.entryList(QDir::Files), QStringList { Database::FileName });
        Database db(QStringLiteral("race"));
        db.setDatabaseName(folder.filePath(Database::FileName));
        db.open();
        // Opening the file and querying OBIEKTY checks that the remaining database is usable.
        db.exec(QStringLiteral("select count(*) from OBIEKTY"));
    }
};

QTEST_GUILESS_MAIN(TstInstall)
#include "tst_install.moc"
