// The headless program run as a user's scheduled job would run it: in its own folder beside a
// fresh database and the templates, without a display.
#include "support/FileOverride.h"
#include "support/PtyLogger.h"
#include "support/TestDatabase.h"

#include <QProcess>
#include <QSqlQuery>
#include <QtTest>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "store/Database.h"

class TstThulctl : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_place;

    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };

    Run run(const QStringList& args, int timeoutMs = 120000, const PtyLogger* pty = nullptr,
        bool asOrdinaryUser = false)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (pty) {
            env.insert(QStringLiteral("THUL_SYSFS_ROOT"), pty->sysfsRoot());
            env.insert(QStringLiteral("THUL_DEV_ROOT"), pty->devRoot());
        }
        if (asOrdinaryUser) {
            p.setChildProcessModifier(&WithoutFileOverride::dropForChild);
            // The engine's shared lock folder may belong to another user; nothing else has
            // the database open meanwhile.
            const QString locks = m_place->folder() + QStringLiteral("/locks");
            QDir().mkpath(locks);
            env.insert(QStringLiteral("FIREBIRD_LOCK"), locks);
            env.insert(QStringLiteral("FIREBIRD_TMP"), locks);
        }
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(
            QStringLiteral("XDG_CONFIG_HOME"), m_place->folder() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        env.remove(QStringLiteral("THUL_DATABASE"));
        p.setProcessEnvironment(env);
        p.start(m_place->folder() + QStringLiteral("/thulctl"), args);
        if (!p.waitForFinished(timeoutMs))
            return {};
        return { p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError()) };
    }

    QString dataHome() const { return m_place->folder() + QStringLiteral("/data"); }

    int count(const QString& sql, const QString& file = QString())
    {
        Database db(QStringLiteral("check"));
        db.setDatabaseName(file.isEmpty() ? m_place->path() : file);
        db.open();
        QSqlQuery q(db.connection());
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }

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
        for (const QString& name : bin.entryList(
                 { QStringLiteral("thulctl"), QStringLiteral("*.fr3"), QStringLiteral("*.png"),
                     QStringLiteral("*.lng"), QStringLiteral("flag_*.svg") },
                 QDir::Files))
            QVERIFY(QFile::copy(bin.filePath(name), m_place->folder() + QLatin1Char('/') + name));
        QFile::setPermissions(m_place->folder() + QStringLiteral("/thulctl"),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void cleanup() { m_place.reset(); }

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

    void usage()
    {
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
        int read = r.out.trimmed().section(QLatin1Char(' '), 0, 0).toInt();
        QVERIFY(read > 1000);
        QCOMPARE(count(QStringLiteral("select count(*) from WYNIKI")), read);

        // Nothing marked: phrase 9 and a failure, no file.
        QString file = m_place->folder() + QStringLiteral("/out.txt");
        r = run({ QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("txt"),
            QStringLiteral("--out"), file });
        QVERIFY(r.exitCode != 0);
        QVERIFY2(r.err.contains(QStringLiteral("No objects to report")), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(file));

        exec(QStringLiteral("update OBIEKTY set REZI2 = 1 where IDO_INDEV = 13"));
        exec(QStringLiteral("update WYNIKI set REZI1 = 1 where IDOB = (select IDOB from OBIEKTY "
                            "where IDO_INDEV = 13)"));
        r = run({ QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("txt"),
            QStringLiteral("--out"), file });
        QCOMPARE(r.exitCode, 0);
        QFile text(file);
        QVERIFY(text.open(QIODevice::ReadOnly));
        QVERIFY(text.readAll().count("\r\n") > 10);

        QString pdf = m_place->folder() + QStringLiteral("/out.pdf");
        r = run({ QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("pdf"),
            QStringLiteral("--out"), pdf });
        QCOMPARE(r.exitCode, 0);
        QFile head(pdf);
        QVERIFY(head.open(QIODevice::ReadOnly));
        QCOMPARE(head.read(5), QByteArray("%PDF-"));

        r = run({ QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("ods"),
            QStringLiteral("--out"), m_place->folder() + QStringLiteral("/missing/out.ods") });
        QVERIFY(r.exitCode != 0);
        QVERIFY2(r.err.contains(QStringLiteral("Cannot write file")), qPrintable(r.err));
    }

    void firstStartMakesTheUserDatabase()
    {
        // Laid out like the build tree: the shipped empty database in database/, none beside
        // the program.
        QDir folder(m_place->folder());
        QVERIFY(folder.mkdir(QStringLiteral("database")));
        QVERIFY(
            QFile::rename(m_place->path(), folder.filePath(QStringLiteral("database/VKDBASE.fb"))));

        Run r = run({ QStringLiteral("import"), QStringLiteral("--simulate") });
        QCOMPARE(r.exitCode, 0);
        const QString user = dataHome() + QStringLiteral("/example.mervo.Thul/VKDBASE.fb");
        const int read = count(QStringLiteral("select count(*) from WYNIKI"), user);
        QVERIFY(read > 1000);
        // The second start works on the same file: the re-import adds no row.
        r = run({ QStringLiteral("import"), QStringLiteral("--simulate") });
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(count(QStringLiteral("select count(*) from WYNIKI"), user), read);
        QCOMPARE(count(QStringLiteral("select count(*) from WYNIKI"),
                     folder.filePath(QStringLiteral("database/VKDBASE.fb"))),
            0);

        // --database chooses another file, which must exist.
        const QString other = folder.filePath(QStringLiteral("other.fb"));
        QVERIFY(QFile::copy(TestDatabase::freshDatabasePath(), other));
        QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner);
        r = run({ QStringLiteral("--database"), other, QStringLiteral("import"),
            QStringLiteral("--simulate") });
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(count(QStringLiteral("select count(*) from WYNIKI"), other), read);
        r = run({ QStringLiteral("--database"), other + QStringLiteral(".typo"),
            QStringLiteral("import"), QStringLiteral("--simulate") });
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("other.fb.typo")), qPrintable(r.err));

        r = run({ QStringLiteral("--help") });
        QVERIFY2(r.out.contains(QStringLiteral("THUL_DATABASE"))
                && r.out.contains(QStringLiteral("example.mervo.Thul/VKDBASE.fb")),
            qPrintable(r.out));
    }

    void withoutLoggerAndWithoutDatabase()
    {
        // No FTDI device in this machine's sysfs that starts with "PP".
        Run r = run({ QStringLiteral("import") });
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
        LoggerModel model;
        model.identity = LoggerModel::makeIdentity("000001", "1.00");
        PtyLogger pty(model);
        QVERIFY(pty.isValid());
        pty.start();
        const QByteArray slave = QFile::encodeName(pty.slavePath());
        int holder = -1;
        if (denied) {
            QVERIFY(::chmod(slave.constData(), 0) == 0);
        } else {
            holder = ::open(slave.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            QVERIFY(holder >= 0);
            QVERIFY(::flock(holder, LOCK_EX | LOCK_NB) == 0);
        }
        const Run r = run({ QStringLiteral("import") }, 120000, &pty, denied);
        if (holder >= 0)
            ::close(holder);
        QVERIFY2(r.exitCode == 2, qPrintable(r.out + r.err));
        QVERIFY2(r.err.contains(pty.devicePath()), qPrintable(r.err));
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        QVERIFY(!r.out.contains(QStringLiteral("Device not connected")));
        QCOMPARE(count(QStringLiteral("select count(*) from OBIEKTY")), 0);
    }
};

QTEST_GUILESS_MAIN(TstThulctl)
#include "tst_thulctl.moc"
