// Opening the database file: the messages a user sees when it cannot be used, and that such a
// failure creates or changes no file.
#include "store/MeasurementStore.h"
#include "support/TestDatabase.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

class TstDatabaseOpen : public QObject {
    Q_OBJECT

private slots:
    // Opening a path that does not exist must throw naming the path and "does not exist". The
    // connection must stay closed and the folder empty, so open never creates the file.
    void missingFileNamesPathAndCreatesNothing()
    {
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("VKDBASE.fb"));
        Database db;
        db.setDatabaseName(path);
        try {
            db.open();
            QFAIL("opened a missing database");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
            QVERIFY2(
                e.message().contains(QStringLiteral("does not exist")), qPrintable(e.message()));
        }
        QVERIFY(!db.isOpen());
        QCOMPARE(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void notADatabase()
    {
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("VKDBASE.fb"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' cannot be a database; open must throw and the file's bytes must be the
        // same afterwards.
        f.write(QByteArray(4096, 'x'));
        f.close();
        Database db;
        db.setDatabaseName(path);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.open());
        QFile check(path);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray(4096, 'x'));
    }

    void lockedByAnotherProgram()
    {
        // The test needs the isql-fb tool on PATH and is skipped without it.
        QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
        if (isql.isEmpty())
            QSKIP("isql-fb is not installed");
        TestDatabase file;
        QVERIFY(file.isValid());
        // Another process holds the database while this one tries to open it; the marker file
        // appears once it is attached.
        QString marker = file.folder() + QStringLiteral("/attached.txt");
        QProcess other;
        other.start(isql,
            { QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("sysdba"), file.path() });
        QVERIFY(other.waitForStarted());
        // The query's output goes to the marker file, so a non-empty marker shows the other
        // process has attached. Its input stays open, which keeps it connected.
        other.write(QStringLiteral("output %1;\nselect 1 from rdb$database;\noutput;\n")
                        .arg(marker)
                        .toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(marker).size() > 0, 15000);
        Database db;
        db.setDatabaseName(file.path());
        QString message;
        // If open succeeds, message stays empty and the checks below fail.
        try {
            db.open();
        } catch (const DatabaseError& e) {
            message = e.message();
        }
        // Closing isql's input ends it, which releases the database before the last open.
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(10000));
        QVERIFY2(message.contains(file.path()), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("lock")), qPrintable(message));

        // Once the other program is gone the database opens.
        db.open();
        QVERIFY(db.isOpen());
    }
};

QTEST_GUILESS_MAIN(TstDatabaseOpen)
#include "tst_databaseopen.moc"
