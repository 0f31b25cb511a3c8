// The headless program run as a user's scheduled job would run it: in its own folder beside a
// fresh database and the templates, without a display.
#include "support/FileOverride.h"
#include "support/PtyLogger.h"
#include "support/TestDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>
#include <cmath>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "device/DeviceProtocol.h"
#include "device/SimulatedLogger.h"
#include "store/Database.h"

#include <QtEndian>

#include <QDirIterator>
#include <csignal>

// Each test copies thulctl and the templates, images, language files and flags it expects beside a
// fresh database. It runs thulctl as a child process in a controlled environment, then checks its
// exit code, its output and the database. The codes the tests expect are 64 for wrong usage, 1 for
// failures such as a missing database or a bad value, 2 when the logger cannot be reached, and 128
// plus the signal number when an import is stopped.
class TstThulctl : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_place;
    // Locale variables of the run's environment; all others are removed.
    QHash<QString, QString> m_locale;

    // The defaults are what run() returns when the process does not finish in time. An exit code
    // of -1 then fails every check against a real code.
    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };

    // The copy in the test's folder is started, not the one in the build tree, so the program
    // finds the files that init placed beside it.
    Run run(const QStringList& args, int timeoutMs = 120000, const PtyLogger* pty = nullptr,
        bool asOrdinaryUser = false)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (pty) {
            env.insert(QStringLiteral("THUL_SYSFS_ROOT"), pty->sysfsRoot());
            env.insert(QStringLiteral("THUL_DEV_ROOT"), pty->devRoot());
        }
        // setChildProcessModifier runs dropForChild in the child between fork and exec. It is used
        // only when asOrdinaryUser is set, which is the permission-denied case of refusedOpen.
        if (asOrdinaryUser) {
            p.setChildProcessModifier(&WithoutFileOverride::dropForChild);
            // The engine's shared lock folder may belong to another user; nothing else has
            // the database open meanwhile.
            const QString locks = m_place->folder() + QStringLiteral("/locks");
            QDir().mkpath(locks);
            env.insert(QStringLiteral("FIREBIRD_LOCK"), locks);
            env.insert(QStringLiteral("FIREBIRD_TMP"), locks);
        }
        // With no display and no platform plugin chosen, the program must work as a headless job
        // would.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // Settings and the user's database go into the test's folder and not into the real home.
        env.insert(
            QStringLiteral("XDG_CONFIG_HOME"), m_place->folder() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        // With THUL_DATABASE removed, only --database or the default location chooses the file.
        env.remove(QStringLiteral("THUL_DATABASE"));
        // When a test sets a locale, every locale variable inherited from the outer shell is
        // removed first. This stops an LC_ALL from the developer's shell from overriding the
        // test's LANG=C. Only the entries in m_locale are added back.
        if (!m_locale.isEmpty()) {
            for (const char* name :
                { "LC_ALL", "LC_NUMERIC", "LC_TIME", "LC_MESSAGES", "LANG", "LANGUAGE" })
                env.remove(QLatin1String(name));
            for (auto it = m_locale.cbegin(); it != m_locale.cend(); ++it)
                env.insert(it.key(), it.value());
        }
        p.setProcessEnvironment(env);
        p.start(m_place->folder() + QStringLiteral("/thulctl"), args);
        if (!p.waitForFinished(timeoutMs))
            return {};
        // Both streams are decoded as UTF-8, whatever locale the child ran under.
        return { p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError()) };
    }

    QString dataHome() const { return m_place->folder() + QStringLiteral("/data"); }

    // A new connection is made for each call and lives only for that call. A failed query or a
    // query with no row gives -1, so it cannot pass for a count of 0.
    int count(const QString& sql, const QString& file = QString())
    {
        Database db(QStringLiteral("check"));
        db.setDatabaseName(file.isEmpty() ? m_place->path() : file);
        db.open();
        QSqlQuery q(db.connection());
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }

    // Statements are run on their own short-lived connection, and the result is not checked.
    void exec(const QString& sql)
    {
        Database db(QStringLiteral("change"));
        db.setDatabaseName(m_place->path());
        db.open();
        db.exec(sql);
    }

private slots:
    void init()
    {
        m_place = std::make_unique<TestDatabase>();
        QVERIFY(m_place->isValid());
        // The program and the files it expects beside itself.
        const QDir bin(QStringLiteral(THUL_BIN_DIR));
        // A QVERIFY failure stops init if any copy fails, for example when a file of that name is
        // already there.
        for (const QString& name : bin.entryList(
                 { QStringLiteral("thulctl"), QStringLiteral("*.fr3"), QStringLiteral("*.png"),
                     QStringLiteral("*.lng"), QStringLiteral("flag_*.svg") },
                 QDir::Files))
            QVERIFY(QFile::copy(bin.filePath(name), m_place->folder() + QLatin1Char('/') + name));
        // The copy is made readable, writable and executable by its owner only.
        QFile::setPermissions(m_place->folder() + QStringLiteral("/thulctl"),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void cleanup()
    {
        m_place.reset();
        m_locale.clear();
    }

    // ldd lists indirect dependencies as well as direct ones. Qt's Gui library must be present,
    // while the widget, print support and charts libraries must not be.
    void loadsNoWidgetLibrary()
    {
        // A headless machine needs no GUI stack: neither directly nor through another library.
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), { QStringLiteral(THUL_BIN_DIR "/thulctl") });
        QVERIFY(ldd.waitForFinished(30000));
        QCOMPARE(ldd.exitCode(), 0);
        const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        QVERIFY2(libraries.contains(QStringLiteral("libQt6Gui")), qPrintable(libraries));
        for (const char* name : { "libQt6Widgets", "libQt6PrintSupport", "libQt6Charts" })
            QVERIFY2(!libraries.contains(QLatin1String(name)), name);
    }

    // As run() sets it up, with a lock folder of its own: a program stuck elsewhere on the
    // machine cannot hold this one up.
    QProcessEnvironment environment() const
    {
        // Unlike run(), this keeps QT_QPA_PLATFORM and the inherited locale variables, and it sets
        // the lock folder in every case. The signal tests use it because they start the QProcess
        // themselves.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(
            QStringLiteral("XDG_CONFIG_HOME"), m_place->folder() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        env.remove(QStringLiteral("THUL_DATABASE"));
        const QString locks = m_place->folder() + QStringLiteral("/locks");
        QDir().mkpath(locks);
        env.insert(QStringLiteral("FIREBIRD_LOCK"), locks);
        env.insert(QStringLiteral("FIREBIRD_TMP"), locks);
        return env;
    }

    // True once the process has the database file open, that is the engine has attached it.
    static bool attached(qint64 pid, const QString& database)
    {
        // Each entry in /proc/<pid>/fd is a symlink to an open file. QDir::System lets entries for
        // sockets, pipes and devices be listed too. If the process is gone, the folder is missing
        // and the result is false.
        QDirIterator fds(QStringLiteral("/proc/%1/fd").arg(pid), QDir::System | QDir::Files);
        while (fds.hasNext()) {
            if (QFileInfo(fds.next()).symLinkTarget() == database)
                return true;
        }
        return false;
    }

    void usage()
    {
        // An unknown command and an unknown export format both end with the usage code 64.
        Run r = run({ QStringLiteral("frobnicate") });
        QCOMPARE(r.exitCode, 64);
        r = run({ QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("doc"),
            QStringLiteral("--out"), QStringLiteral("x") });
        QCOMPARE(r.exitCode, 64);
    }

    void importThenExport()
    {
        Run r = run({ QStringLiteral("import"), QStringLiteral("--simulate") });
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.trimmed().endsWith(QStringLiteral(" records read.")), qPrintable(r.out));
        // The count is the first word of the last line. For example, "1234 records read." gives
        // 1234, and the table must then hold exactly that many rows.
        int read = r.out.trimmed().section(QLatin1Char(' '), 0, 0).toInt();
        QVERIFY(read > 1000);
        QCOMPARE(count(QStringLiteral("select count(*) from WYNIKI")), read);

        // Nothing marked: phrase 9 and a failure, no file.
        QString file = m_place->folder() + QStringLiteral("/out.txt");
        r = run({ QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("txt"),
            QStringLiteral("--out"), file });
        // No object is marked, so the export must fail before it creates the file.
        QVERIFY(r.exitCode != 0);
        QVERIFY2(r.err.contains(QStringLiteral("No objects to report")), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(file));

        // The object is marked through REZI2 and its results through REZI1. Both marks are set
        // before the export is run again.
        exec(QStringLiteral("update OBIEKTY set REZI2 = 1 where IDO_INDEV = 13"));
        exec(QStringLiteral("update WYNIKI set REZI1 = 1 where IDOB = (select IDOB from OBIEKTY "
                            "where IDO_INDEV = 13)"));
        r = run({ QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("txt"),
            QStringLiteral("--out"), file });
        QCOMPARE(r.exitCode, 0);
        QFile text(file);
        QVERIFY(text.open(QIODevice::ReadOnly));
        // More than ten CRLF pairs show that the text file has Windows line ends and several
        // lines.
        QVERIFY(text.readAll().count("\r\n") > 10);

        QString pdf = m_place->folder() + QStringLiteral("/out.pdf");
        r = run({ QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("pdf"),
            QStringLiteral("--out"), pdf });
        QCOMPARE(r.exitCode, 0);
        QFile head(pdf);
        QVERIFY(head.open(QIODevice::ReadOnly));
        QCOMPARE(head.read(5), QByteArray("%PDF-"));

        // The target folder does not exist. The export must fail with "Cannot write file" rather
        // than create the folder.
        r = run({ QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("ods"),
            QStringLiteral("--out"), m_place->folder() + QStringLiteral("/missing/out.ods") });
        QVERIFY(r.exitCode != 0);
        QVERIFY2(r.err.contains(QStringLiteral("Cannot write file")), qPrintable(r.err));
    }

    // A scheduled export writes numbers as the locale it is given says, whatever the job's
    // environment; without the option it follows the environment, as the desktop program does.
    void exportLocale_data()
    {
        // Each value is one VARIABLE=value pair, which exportLocale splits at the first '='.
        QTest::addColumn<QString>("environment"); // VARIABLE=value
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("reading");
        // A --locale option wins over any environment. Without it, the environment's numeric
        // locale decides, and C gives a decimal point.
        QTest::newRow("en_US over a German environment") << "LC_ALL=de_DE.UTF-8"
                                                         << "en_US"
                                                         << "-1.5 °C";
        QTest::newRow("de_DE over cron's C") << "LANG=C"
                                             << "de_DE"
                                             << "-1,5 °C";
        QTest::newRow("pl_PL") << "LANG=C"
                               << "pl_PL"
                               << "-1,5 °C";
        QTest::newRow("cron's C by default") << "LANG=C"
                                             << ""
                                             << "-1.5 °C";
        QTest::newRow("the environment's numbers by default") << "LC_NUMERIC=de_DE.UTF-8"
                                                              << ""
                                                              << "-1,5 °C";
    }

    void exportLocale()
    {
        QFETCH(QString, environment);
        QFETCH(QString, option);
        QFETCH(QString, reading);
        // One marked object with one marked reading of -1.5 at 2023-07-05 14:03 gives a single
        // data line. Its date part is the same in every row, and only the decimal separator
        // changes.
        exec(QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV, NAZWA_LONG, "
                            "REZI1, REZI2) values (1, 14, 5, 'T1', 'Cold room', 0, 1)"));
        exec(QStringLiteral("insert into WYNIKI (IDOB, DATACZAS, DANE2, REZI1) "
                            "values (1, '2023-07-05 14:03', -1.5, 1)"));
        // section splits at the first '=': "LC_ALL=de_DE.UTF-8" gives the name LC_ALL and the
        // value de_DE.UTF-8.
        m_locale.insert(environment.section(u'=', 0, 0), environment.section(u'=', 1));
        const QString file = m_place->folder() + QStringLiteral("/out.txt");
        QStringList args { QStringLiteral("export"), QStringLiteral("--format"),
            QStringLiteral("txt"), QStringLiteral("--out"), file };
        // An empty option column means that no --locale is passed at all.
        if (!option.isEmpty())
            args << QStringLiteral("--locale") << option;
        const Run r = run(args);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QFile text(file);
        QVERIFY(text.open(QIODevice::ReadOnly));
        // The file is split on CRLF, so each element is one line without its line end.
        const QStringList lines = QString::fromUtf8(text.readAll()).split(QStringLiteral("\r\n"));
        QVERIFY2(lines.contains(QStringLiteral("05.07.2023    14:03;;") + reading),
            qPrintable(lines.join(u'|')));
    }

    void exportLocaleRefusesUnknownName()
    {
        const QString file = m_place->folder() + QStringLiteral("/out.pdf");
        Run r = run({ QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("pdf"),
            QStringLiteral("--out"), file, QStringLiteral("--locale"), QStringLiteral("xx_NOPE") });
        // An unknown locale name is a usage error with code 64. The name is echoed on standard
        // error and no file is written.
        QCOMPARE(r.exitCode, 64);
        QVERIFY2(r.err.contains(QStringLiteral("xx_NOPE")), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(file));
        // The help says which locale is used without the option.
        r = run({ QStringLiteral("--help") });
        QVERIFY2(r.out.contains(QStringLiteral("--locale <name>"))
                && r.out.contains(QStringLiteral("LC_ALL"))
                && r.out.contains(QStringLiteral("LANG")),
            qPrintable(r.out));
    }

    void firstStartMakesTheUserDatabase()
    {
        // Laid out like the build tree: the shipped empty database in database/, none beside
        // the program.
        QDir folder(m_place->folder());
        // After the move, no database lies at m_place->path(). Only the shipped copy in database/
        // is left to start from.
        QVERIFY(folder.mkdir(QStringLiteral("database")));
        QVERIFY(
            QFile::rename(m_place->path(), folder.filePath(QStringLiteral("database/VKDBASE.fb"))));

        Run r = run({ QStringLiteral("import"), QStringLiteral("--simulate") });
        QCOMPARE(r.exitCode, 0);
        // On first start, the user's database is expected under XDG_DATA_HOME at
        // example.mervo.Thul/VKDBASE.fb. It is made from the shipped file, which itself stays
        // empty.
        const QString user = dataHome() + QStringLiteral("/example.mervo.Thul/VKDBASE.fb");
        const int read = count(QStringLiteral("select count(*) from WYNIKI"), user);
        QVERIFY(read > 1000);
        // The second start works on the same file: the re-import adds no row.
        r = run({ QStringLiteral("import"), QStringLiteral("--simulate") });
        QCOMPARE(r.exitCode, 0);
        // The second import reads the same logger into the same file, and the row count must not
        // grow.
        QCOMPARE(count(QStringLiteral("select count(*) from WYNIKI"), user), read);
        QCOMPARE(count(QStringLiteral("select count(*) from WYNIKI"),
                     folder.filePath(QStringLiteral("database/VKDBASE.fb"))),
            0);

        // --database chooses another file, which must exist.
        const QString other = folder.filePath(QStringLiteral("other.fb"));
        QVERIFY(QFile::copy(TestDatabase::freshDatabasePath(), other));
        // Owner read and write are set so the import can write to the copied file.
        QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner);
        r = run({ QStringLiteral("--database"), other, QStringLiteral("import"),
            QStringLiteral("--simulate") });
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(count(QStringLiteral("select count(*) from WYNIKI"), other), read);
        r = run({ QStringLiteral("--database"), other + QStringLiteral(".typo"),
            QStringLiteral("import"), QStringLiteral("--simulate") });
        // A --database path that does not exist fails with code 1 and names the file, rather than
        // creating a new one.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("other.fb.typo")), qPrintable(r.err));

        r = run({ QStringLiteral("--help") });
        QVERIFY2(r.out.contains(QStringLiteral("THUL_DATABASE"))
                && r.out.contains(QStringLiteral("example.mervo.Thul/VKDBASE.fb")),
            qPrintable(r.out));
    }

    // A termination signal in the middle of an import: the import stops at a safe point, every
    // stored object is complete, and the exit status says the import did not finish.
    void signalStopsImport_data()
    {
        QTest::addColumn<int>("signal");
        // Each signal that should stop an import cleanly gets its own row.
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void signalStopsImport()
    {
        QFETCH(int, signal);
        QProcess p;
        // environment() is used here instead of run(), because the test needs the running process
        // to send it a signal.
        p.setProcessEnvironment(environment());
        p.start(m_place->folder() + QStringLiteral("/thulctl"),
            { QStringLiteral("--database"), m_place->path(), QStringLiteral("import"),
                QStringLiteral("--simulate") });
        QVERIFY(p.waitForStarted());
        // The identity line comes once the logger answered, after the engine attached.
        QByteArray seen;
        // readAllStandardError returns only new data on each poll, so the += keeps everything seen
        // so far. All of it is shown if "SN:" does not appear within 60 seconds.
        QTRY_VERIFY2_WITH_TIMEOUT(
            (seen += p.readAllStandardError()).contains("SN:"), seen.constData(), 60000);
        QVERIFY(p.state() == QProcess::Running);
        ::kill(pid_t(p.processId()), signal);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // A normal exit with code 128 plus the signal means the program caught the signal and left
        // by itself. For example, SIGTERM (15) gives 143.
        QCOMPARE(p.exitCode(), 128 + signal);
        QVERIFY(p.readAllStandardError().contains("Import stopped"));
        // The objects stored are whole: each has all its valid readings, or none when the stop
        // came between storing the object and asking for its readings.
        const LoggerModel demo = LoggerModel::demo();
        int complete = 0;
        for (const SimObject& object : demo.objects) {
            int valid = 0;
            for (const SimMeasurement& m : object.measurements) {
                // A 9-byte record is rebuilt with the date word at offset 3 and the time word at
                // offset 5, in little-endian order and with all other bytes zero.
                // protocol::decodeMeasurementRecord then decides whether the reading counts as
                // valid.
                QByteArray record(9, '\0');
                qToLittleEndian<quint16>(m.dateWord, record.data() + 3);
                qToLittleEndian<quint16>(m.timeWord, record.data() + 5);
                valid += protocol::decodeMeasurementRecord(record, 0).isValid() ? 1 : 0;
            }
            const int stored = count(QStringLiteral("select count(*) from WYNIKI w join OBIEKTY o "
                                                    "on o.IDOB = w.IDOB where o.IDO_INDEV = %1")
                                         .arg(object.number));
            // Every object holds either none of its valid readings or all of them. A part-stored
            // object fails the test and reports the two counts.
            QVERIFY2(stored == 0 || stored == valid,
                qPrintable(QStringLiteral("object %1: %2 of %3")
                               .arg(object.number)
                               .arg(stored)
                               .arg(valid)));
            complete += stored == valid ? 1 : 0;
        }
        // Fewer than all objects are complete, which shows that the signal arrived before the
        // import could finish. An object with no valid readings counts as complete.
        QVERIFY(complete < demo.objects.size());
    }

    // SIGTERM ends the window program as a logout would: settings saved, exit status 0.
    void signalEndsWindowProgram()
    {
        const QDir bin(QStringLiteral(THUL_BIN_DIR));
        // The window program is copied beside the database and started with --database, like
        // thulctl.
        QVERIFY(QFile::copy(
            bin.filePath(QStringLiteral("thul")), m_place->folder() + QStringLiteral("/thul")));
        QFile::setPermissions(m_place->folder() + QStringLiteral("/thul"),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess p;
        QProcessEnvironment env = environment();
        // The offscreen platform lets the window program run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(m_place->folder() + QStringLiteral("/thul"),
            { QStringLiteral("--database"), m_place->path() });
        QVERIFY(p.waitForStarted());
        // The canonical path is compared because /proc shows the resolved path of each open file.
        const QString database = QFileInfo(m_place->path()).canonicalFilePath();
        QTRY_VERIFY_WITH_TIMEOUT(attached(p.processId(), database), 60000);
        // Past the attach, the engine's handlers have been replaced by the program's again.
        QTest::qWait(500);
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY2(p.waitForFinished(30000), "thul ignored SIGTERM");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        // The settings file exists after the exit, so the program saved its settings on SIGTERM.
        QVERIFY(QFileInfo::exists(m_place->folder() + QStringLiteral("/config/Mervo.cfp")));
        // The database was left detached and whole.
        QCOMPARE(count(QStringLiteral("select count(*) from VKDDEVICES where IDDEV = 14")), 1);
    }

    void withoutLoggerAndWithoutDatabase()
    {
        // No FTDI device in this machine's sysfs that starts with "PP".
        Run r = run({ QStringLiteral("import") });
        // Without --simulate and with no logger present, the import ends with code 2. Its message
        // goes to standard output.
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.contains(QStringLiteral("Device not connected")));

        // No portable copy and no shipped empty database to start the user's from.
        QFile::remove(m_place->path());
        r = run({ QStringLiteral("import"), QStringLiteral("--simulate") });
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("VKDBASE.fb")), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(m_place->path()));
        QVERIFY(!QFileInfo::exists(dataHome()));
    }

    // A logger that is there but may not be opened: explained on standard error, status 2.
    void refusedOpen_data()
    {
        QTest::addColumn<bool>("denied");
        QTest::addColumn<QString>("says");
        QTest::newRow("permission denied") << true << "not in group dialout";
        QTest::newRow("held by another program") << false << "is in use by another program";
    }

    void refusedOpen()
    {
        QFETCH(bool, denied);
        QFETCH(QString, says);
        // The logger model carries only an identity and no objects, so nothing could be stored
        // even if it opened.
        LoggerModel model;
        model.identity = LoggerModel::makeIdentity("000001", "1.00");
        PtyLogger pty(model);
        QVERIFY(pty.isValid());
        pty.start();
        // encodeName gives the path in the form the POSIX calls below expect.
        const QByteArray slave = QFile::encodeName(pty.slavePath());
        int holder = -1;
        if (denied) {
            // A mode of 0 leaves the terminal openable by no one. Only in this case is thulctl run
            // as an ordinary user.
            QVERIFY(::chmod(slave.constData(), 0) == 0);
        } else {
            // The test holds an exclusive, non-blocking flock on the terminal for the whole run.
            // The descriptor is closed only after run() returns.
            holder = ::open(slave.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            QVERIFY(holder >= 0);
            QVERIFY(::flock(holder, LOCK_EX | LOCK_NB) == 0);
        }
        const Run r = run({ QStringLiteral("import") }, 120000, &pty, denied);
        if (holder >= 0)
            ::close(holder);
        // Both refusals end with code 2 and name the device path and the reason. They are kept
        // apart from the "Device not connected" case, and no object is stored.
        QVERIFY2(r.exitCode == 2, qPrintable(r.out + r.err));
        QVERIFY2(r.err.contains(pty.devicePath()), qPrintable(r.err));
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        QVERIFY(!r.out.contains(QStringLiteral("Device not connected")));
        QCOMPARE(count(QStringLiteral("select count(*) from OBIEKTY")), 0);
    }

    // The marked objects' statistics as a script reads them: every key, null where no value is.
    void summaryJson()
    {
        // Object 1 is marked and has a comma and quotes in its long name. Object 2 is marked but
        // has no readings. Object 3 has REZI2 = 0 and must be left out, so the list has two
        // entries.
        exec(QStringLiteral(
            "insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV, NAZWA_LONG, "
            "REZI1, REZI2) values (1, 14, 5, 'Fridge', 'Pharmacy, \"left\"', 0, 1)"));
        exec(QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV, REZI1, REZI2) "
                            "values (2, 14, 6, 'Empty', 1, 1)"));
        exec(QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV, REZI2) "
                            "values (3, 14, 7, 'Unmarked', 0)"));
        // Three marked readings carry a value: 4.5, 9.5 and 2.5. One marked reading has no value,
        // and 50 is unmarked. The mean is 16.5 / 3 = 5.5, and the squared deviations 1 + 16 + 9 =
        // 26 divided by n - 1 = 2 give a variance of 13, hence sqrt(13).
        for (const char* row : { "'2024-03-31 01:50', 4.5, 1", "'2024-03-31 03:10', 9.5, 1",
                 "'2024-03-31 03:20', 2.5, 1", "'2024-03-31 03:30', null, 1",
                 "'2024-03-31 03:40', 50, 0" })
            exec(QStringLiteral("insert into WYNIKI (IDOB, DATACZAS, DANE2, REZI1) values (1, %1)")
                     .arg(QLatin1String(row)));

        Run r = run(
            { QStringLiteral("summary"), QStringLiteral("--format"), QStringLiteral("json") });
        QCOMPARE(r.exitCode, 0);
        QJsonParseError error;
        QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
        QVERIFY2(doc.isArray(), qPrintable(error.errorString() + r.out));
        const QJsonArray list = doc.array();
        QCOMPARE(list.size(), 2);
        const QJsonObject fridge = list.at(0).toObject();
        // Both lists are sorted so that the set of keys is compared regardless of order.
        QStringList keys = fridge.keys();
        keys.sort();
        QStringList expected { "index", "thul_name", "my_name", "count", "without_temperature",
            "first", "last", "min", "min_at", "max", "max_at", "mean", "stddev", "mkt", "lower",
            "upper", "seconds_below", "seconds_above", "excursions" };
        expected.sort();
        QCOMPARE(keys, expected);
        QCOMPARE(fridge["index"].toInt(), 5);
        QCOMPARE(fridge["thul_name"].toString(), QStringLiteral("Fridge"));
        QCOMPARE(fridge["my_name"].toString(), QStringLiteral("Pharmacy, \"left\""));
        QCOMPARE(fridge["count"].toInt(), 3);
        QCOMPARE(fridge["without_temperature"].toInt(), 1);
        // Across the hour the clocks skip in Europe/Warsaw, as stored.
        QCOMPARE(fridge["first"].toString(), QStringLiteral("2024-03-31T01:50:00"));
        // last is 03:20, not 03:30, so the reading with no value does not count as the last one.
        QCOMPARE(fridge["last"].toString(), QStringLiteral("2024-03-31T03:20:00"));
        QCOMPARE(fridge["min"].toDouble(), 2.5);
        QCOMPARE(fridge["min_at"].toString(), QStringLiteral("2024-03-31T03:20:00"));
        QCOMPARE(fridge["max"].toDouble(), 9.5);
        QCOMPARE(fridge["max_at"].toString(), QStringLiteral("2024-03-31T03:10:00"));
        QCOMPARE(fridge["mean"].toDouble(), 5.5);
        QCOMPARE(fridge["stddev"].toDouble(), std::sqrt(13.0));
        QVERIFY(fridge["mkt"].toDouble() > 5.5 && fridge["mkt"].toDouble() < 9.5);
        // Without a LIMITY row, both limits are JSON null.
        QVERIFY(fridge["lower"].isNull() && fridge["upper"].isNull());
        QCOMPARE(fridge["excursions"].toInt(), 0);
        const QJsonObject empty = list.at(1).toObject();
        QCOMPARE(empty["count"].toInt(), 0);
        // An object with no readings reports a count of 0 and null statistics.
        for (const char* key : { "first", "min", "min_at", "mean", "stddev", "mkt" })
            QVERIFY2(empty[QLatin1String(key)].isNull(), key);

        r = run({ QStringLiteral("summary"), QStringLiteral("--format"), QStringLiteral("json"),
            QStringLiteral("--fahrenheit") });
        const QJsonObject f = QJsonDocument::fromJson(r.out.toUtf8()).array().at(0).toObject();
        // Fahrenheit is 9/5 of the Celsius value plus 32: 2.5 gives 36.5 and the mean 5.5 gives
        // 41.9.
        QCOMPARE(f["min"].toDouble(), 36.5);
        QCOMPARE(f["mean"].toDouble(), 41.9);

        r = run({ QStringLiteral("summary"), QStringLiteral("--format"), QStringLiteral("csv") });
        QCOMPARE(r.exitCode, 0);
        // The output has one header line and one line per marked object. SkipEmptyParts drops the
        // empty piece after the final newline.
        QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith(QStringLiteral("index,thul_name,my_name,count,")));
        // A field holding a comma or quotes is wrapped in quotes and its inner quotes are doubled:
        // Pharmacy, "left" becomes "Pharmacy, ""left""".
        QVERIFY2(lines[1].startsWith(QStringLiteral("5,Fridge,\"Pharmacy, \"\"left\"\"\",3,1,")),
            qPrintable(lines[1]));

        r = run({ QStringLiteral("summary") });
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(
            r.out.contains(QStringLiteral("Verdict:             no limits")), qPrintable(r.out));

        r = run({ QStringLiteral("summary"), QStringLiteral("--format"), QStringLiteral("xml") });
        // An unknown summary format is a usage error with code 64.
        QCOMPARE(r.exitCode, 64);
    }

    // ΔH/R comes from the settings file; a value that is no positive number stops the command.
    void summaryActivationSetting()
    {
        exec(QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV, REZI2) "
                            "values (1, 14, 5, 'Fridge', 1)"));
        // Object 1 gets three marked readings of 20, 25 and 30, ten minutes apart, each inserted
        // as DATACZAS, DANE2 and then REZI1 = 1.
        for (const char* row :
            { "'2024-05-01 10:00', 20", "'2024-05-01 10:10', 25", "'2024-05-01 10:20', 30" })
            exec(QStringLiteral(
                "insert into WYNIKI (IDOB, DATACZAS, DANE2, REZI1) values (1, %1, 1)")
                     .arg(QLatin1String(row)));
        auto mkt = [this] {
            Run r = run(
                { QStringLiteral("summary"), QStringLiteral("--format"), QStringLiteral("json") });
            return QJsonDocument::fromJson(r.out.toUtf8())
                .array()
                .at(0)
                .toObject()["mkt"]
                .toDouble();
        };
        // With no settings file, the built-in ΔH/R gives about 25.858. With 5000 the result below
        // is lower, at about 25.410, nearer the arithmetic mean of 25.
        QVERIFY(std::abs(mkt() - 25.858208428104035) < 1e-9);
        QDir().mkpath(m_place->folder() + QStringLiteral("/config"));
        // Each call rewrites the whole settings file, so the last call decides what the next run
        // reads.
        auto setting = [this](const QByteArray& value) {
            QFile ini(m_place->folder() + QStringLiteral("/config/Mervo.cfp"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[MainUniTHULForm]\nRGjednostkaT.ItemIndex=0\n\n[Statistics]\nMktDeltaHOverR="
                + value + "\n");
        };
        setting("5000");
        QVERIFY(std::abs(mkt() - 25.409898807112313) < 1e-9);
        setting("-1");
        Run r = run({ QStringLiteral("summary") });
        // A negative value stops the summary with code 1 and names the setting's key.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("MktDeltaHOverR")), qPrintable(r.err));
    }
    // Limits set from the command line hold through a rename and a second import of the logger,
    // and the summary judges the readings by them.
    void limitsThroughReimport()
    {
        // The import runs first so that an object with index 13 exists for the limits command.
        QCOMPARE(run({ QStringLiteral("import"), QStringLiteral("--simulate") }).exitCode, 0);
        Run r = run({ QStringLiteral("limits"), QStringLiteral("13"), QStringLiteral("--lower"),
            QStringLiteral("2,5"), QStringLiteral("--upper"), QStringLiteral("8") });
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("lower: 2.5 °C\nupper: 8 °C\n"));
        exec(QStringLiteral("update OBIEKTY set NAZWA_LONG = 'Cold room', REZI2 = 1 "
                            "where IDO_INDEV = 13"));
        exec(QStringLiteral("update WYNIKI set REZI1 = 1 where IDOB = (select IDOB from OBIEKTY "
                            "where IDO_INDEV = 13)"));
        QCOMPARE(run({ QStringLiteral("import"), QStringLiteral("--simulate") }).exitCode, 0);
        r = run({ QStringLiteral("limits"), QStringLiteral("13") });
        // The limits survive both the rename and the second import of the same logger.
        QCOMPARE(r.out, QStringLiteral("lower: 2.5 °C\nupper: 8 °C\n"));

        r = run({ QStringLiteral("summary"), QStringLiteral("--format"), QStringLiteral("json") });
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).array().at(0).toObject();
        QCOMPARE(o["my_name"].toString(), QStringLiteral("Cold room"));
        QCOMPARE(o["lower"].toDouble(), 2.5);
        QCOMPARE(o["upper"].toDouble(), 8.0);
        const int marked = count(QStringLiteral("select count(*) from WYNIKI where REZI1 = 1"));
        QCOMPARE(o["count"].toInt(), marked);
        // Every reading outside the limits and the time they cover, counted here row by row (the
        // connection closed again before thulctl runs: the engine holds the file for one process).
        qint64 below = 0, above = 0;
        int runs = 0;
        {
            Database db(QStringLiteral("rows"));
            db.setDatabaseName(m_place->path());
            db.open();
            QSqlQuery q(db.connection());
            // The first column is the seconds until the same object's next marked reading. The
            // last reading has no next one, so the null it gets converts to 0 seconds.
            QVERIFY(q.exec(
                QStringLiteral("select datediff(second from W.DATACZAS to (select min(N.DATACZAS) "
                               "from WYNIKI N where N.IDOB = W.IDOB and N.REZI1 = 1 and "
                               "N.DATACZAS > W.DATACZAS)), W.DANE2 from WYNIKI W where "
                               "W.REZI1 = 1 order by W.DATACZAS")));
            int previousSide = 0;
            while (q.next()) {
                // The value is rounded to single precision before it is compared, and the 1e-6
                // margin keeps a reading equal to a limit inside.
                double t = double(float(q.value(1).toDouble()));
                // side is -1 below 2.5, +1 above 8 and 0 inside. For example, 9.0 gives +1.
                int side = t < 2.5 - 1e-6 ? -1 : t > 8.0 + 1e-6 ? 1 : 0;
                (side < 0 ? below : above) += side ? q.value(0).toLongLong() : 0;
                // An excursion starts wherever the side turns non-zero or changes sign. For
                // example, the sides 0, 1, 1, -1, 0, 1 count three.
                if (side && side != previousSide)
                    ++runs;
                previousSide = side;
            }
        }
        QCOMPARE(o["seconds_below"].toInteger(), below);
        QCOMPARE(o["seconds_above"].toInteger(), above);
        QCOMPARE(o["excursions"].toInt(), runs);

        r = run({ QStringLiteral("limits"), QStringLiteral("13"), QStringLiteral("--clear") });
        QCOMPARE(r.out, QStringLiteral("lower: none\nupper: none\n"));
        r = run({ QStringLiteral("limits"), QStringLiteral("13"), QStringLiteral("--upper"),
            QStringLiteral("warm") });
        // A limit that is no number is a usage error with code 64.
        QCOMPARE(r.exitCode, 64);
        r = run({ QStringLiteral("limits"), QStringLiteral("13"), QStringLiteral("--lower"),
            QStringLiteral("9"), QStringLiteral("--upper"), QStringLiteral("8") });
        // A lower limit above the upper one is refused with code 1.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("lies above")), qPrintable(r.err));
        r = run({ QStringLiteral("limits"), QStringLiteral("Nowhere") });
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("No object \"Nowhere\"")), qPrintable(r.err));
        // After --clear and the refused commands, LIMITY is empty, so none of the failed commands
        // wrote a row.
        QCOMPARE(count(QStringLiteral("select count(*) from LIMITY")), 0);
    }
};

QTEST_GUILESS_MAIN(TstThulctl)
#include "tst_thulctl.moc"
