// Which database file the programs work on: the user's data folder by default, created there
// from the shipped empty database on first start; a portable copy, the environment and the
// command line in that order before it.
#include "common/AppLocations.h"
#include "store/DatabaseHome.h"
#include "store/Schema.h"
#include "support/PeerQuery.h"
#include "support/TestDatabase.h"

#include <QtTest>

// Every test gets a fresh temporary folder. It holds a program folder with the shipped database
// under database/ and a data folder, not yet created, which XDG_DATA_HOME points to. The database
// variable is unset, so choose sees only what the test places.
class TstDatabaseHome : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program; // the program's folder, holding the shipped database like a build tree
    QString m_dataHome;

    QString path(const QString& relative) const { return m_dir->filePath(relative); }

    // Creates the parent folders and copies the fresh test database there, readable and writable
    // by the owner only; a failed copy marks the test failed but returns only from this helper.
    void placeDatabase(const QString& file)
    {
        QDir().mkpath(QFileInfo(file).path());
        QVERIFY(QFile::copy(TestDatabase::freshDatabasePath(), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }

    // The default target: application id folder inside the data folder, file VKDBASE.fb.
    QString userFile() const
    {
        return m_dataHome + QLatin1Char('/') + AppLocations::applicationId()
            + QStringLiteral("/VKDBASE.fb");
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_program = path(QStringLiteral("program"));
        m_dataHome = path(QStringLiteral("data"));
        placeDatabase(m_program + QStringLiteral("/database/VKDBASE.fb"));
        // Makes the user's data folder resolve inside the temporary folder rather than the real
        // home.
        qputenv("XDG_DATA_HOME", m_dataHome.toUtf8());
        qunsetenv(DatabaseHome::EnvironmentVariable);
    }

    // init sets XDG_DATA_HOME again for every test, so only the database variable needs clearing.
    void cleanup() { qunsetenv(DatabaseHome::EnvironmentVariable); }

    void firstStartCopiesTheShippedDatabaseAndTheSecondReusesIt()
    {
        // The data folder must not exist yet, so the test shows that choose creates it.
        QVERIFY(!QFileInfo::exists(m_dataHome));
        const QString chosen = DatabaseHome::choose(QString(), m_program);
        QCOMPARE(chosen, userFile());
        // The created copy must allow neither read nor write to others.
        QCOMPARE(QFileInfo(chosen).permissions() & (QFile::ReadOther | QFile::WriteOther),
            QFile::Permissions());
        {
            Database db(QStringLiteral("first"));
            db.setDatabaseName(chosen);
            db.open();
            QCOMPARE(Schema::version(db), Schema::currentVersion());
            // Done in its own block so this connection is closed before choose runs again.
            db.exec(QStringLiteral("update KONFIGURACJA set LANG = 5"));
        }
        // Only the database itself may be left in the folder.
        QCOMPARE(QDir(QFileInfo(chosen).path()).entryList(QDir::Files),
            QStringList { QStringLiteral("VKDBASE.fb") });

        // The second call returns the same path and leaves the change in place, so LANG must read
        // back as 5 and not the shipped value.
        QCOMPARE(DatabaseHome::choose(QString(), m_program), chosen);
        Database db(QStringLiteral("second"));
        db.setDatabaseName(chosen);
        db.open();
        QCOMPARE(peerInt(db, QStringLiteral("select LANG from KONFIGURACJA")), 5);
    }

    void precedence_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<bool>("portable");
        QTest::addColumn<QString>("expected"); // relative to the temporary folder

        // The portable copy is VKDBASE.fb directly in the program folder, not the shipped one
        // under database/.
        QTest::newRow("portable copy over the user's folder")
            << QString() << QString() << true << QStringLiteral("program/VKDBASE.fb");
        QTest::newRow("environment over the portable copy")
            << QString() << QStringLiteral("env/VKDBASE.fb") << true
            << QStringLiteral("env/VKDBASE.fb");
        QTest::newRow("command line over everything")
            << QStringLiteral("cli/other.fb") << QStringLiteral("env/VKDBASE.fb") << true
            << QStringLiteral("cli/other.fb");
    }

    void precedence()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, environment);
        QFETCH(bool, portable);
        QFETCH(QString, expected);
        // Only the candidates named in the row are created, so in the last row both files exist
        // and the command line must still win.
        for (const QString& f : { commandLine, environment })
            if (!f.isEmpty())
                placeDatabase(path(f));
        if (portable)
            placeDatabase(m_program + QStringLiteral("/VKDBASE.fb"));
        if (!environment.isEmpty())
            qputenv(DatabaseHome::EnvironmentVariable, path(environment).toUtf8());
        QCOMPARE(
            DatabaseHome::choose(commandLine.isEmpty() ? QString() : path(commandLine), m_program),
            path(expected));
        // The user's folder is made only when it is the one chosen.
        QVERIFY(!QFileInfo::exists(m_dataHome));
    }

    void chosenFileMustExist_data()
    {
        QTest::addColumn<bool>("viaEnvironment");
        QTest::newRow("command line") << false;
        QTest::newRow("environment") << true;
    }

    void chosenFileMustExist()
    {
        QFETCH(bool, viaEnvironment);
        // A path that is never created; whichever way it is given, choose must throw naming it,
        // and neither that file nor the data folder may appear.
        const QString typo = path(QStringLiteral("VKDBSAE.fb"));
        if (viaEnvironment)
            qputenv(DatabaseHome::EnvironmentVariable, typo.toUtf8());
        try {
            DatabaseHome::choose(viaEnvironment ? QString() : typo, m_program);
            QFAIL("chose a missing file");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(typo), qPrintable(e.message()));
        }
        QVERIFY(!QFileInfo::exists(typo));
        QVERIFY(!QFileInfo::exists(m_dataHome));
    }

    void missingShippedDatabaseCreatesNothing()
    {
        // With the shipped database gone and no other candidate, choose must throw a message
        // containing "incomplete" and leave no user file.
        QVERIFY(QFile::remove(m_program + QStringLiteral("/database/VKDBASE.fb")));
        try {
            DatabaseHome::choose(QString(), m_program);
            QFAIL("made a database from nothing");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("incomplete")), qPrintable(e.message()));
        }
        QVERIFY(!QFileInfo::exists(userFile()));
    }
};

QTEST_GUILESS_MAIN(TstDatabaseHome)
#include "tst_databasehome.moc"
