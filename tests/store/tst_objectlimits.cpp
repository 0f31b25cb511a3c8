// The objects' alarm limits in their own table: stored and cleared, kept through a re-import of
// the object and its renaming, gone with the object, and the objects found by number or name.
#include "store/MeasurementLists.h"
#include "store/ObjectLimits.h"
#include "support/PeerQuery.h"
#include "support/TestDatabase.h"

#include <QtTest>

class TstObjectLimits : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_file;
    std::unique_ptr<MeasurementStore> m_store;

    Database& db() { return m_store->FDConnection1; }

    // What the import calls for every object of the logger.
    int importObject(int number, const QString& name)
    {
        StoredProc& p = m_store->FDSP_AddObiektTemp;
        p.setParam(0, ThulDeviceId);
        p.setParam(1, number);
        p.setParam(2, name);
        p.setParam(3, QString());
        p.setParam(4, QString());
        p.setParam(5, 0);
        p.execute();
        return p.output(0).toInt();
    }

private slots:
    void init()
    {
        m_file = std::make_unique<TestDatabase>();
        QVERIFY(m_file->isValid());
        m_store = std::make_unique<MeasurementStore>(QStringLiteral("limits"));
        m_store->openDatabase(m_file->path());
        m_store->openTables();
    }
    void cleanup()
    {
        m_store.reset();
        m_file.reset();
    }

    void writeReadClear()
    {
        int key = importObject(3, QStringLiteral("Fridge"));
        QVERIFY(ObjectLimits::read(db(), key).isEmpty());
        ObjectLimits::write(db(), key, { 2.0, 8.0 });
        QCOMPARE(ObjectLimits::read(db(), key), (TemperatureLimits { 2.0, 8.0 }));
        ObjectLimits::write(db(), key, { std::nullopt, -18.5 });
        QCOMPARE(ObjectLimits::read(db(), key), (TemperatureLimits { std::nullopt, -18.5 }));
        // Committed at once: another connection sees it.
        Database peer(QStringLiteral("peer"));
        peer.setDatabaseName(m_file->path());
        peer.open();
        QCOMPARE(peerValue(peer, QStringLiteral("select GORNY from LIMITY where IDOB = ?"), { key })
                     .toDouble(),
            -18.5);
        ObjectLimits::write(db(), key, {});
        QCOMPARE(peerInt(peer, QStringLiteral("select count(*) from LIMITY")), 0);

        // A lower limit above the upper one is refused and the stored limits stay.
        ObjectLimits::write(db(), key, { 1.0, 5.0 });
        QVERIFY_THROWS_EXCEPTION(ThulError, ObjectLimits::write(db(), key, { 9.0, 8.0 }));
        QCOMPARE(ObjectLimits::read(db(), key), (TemperatureLimits { 1.0, 5.0 }));
    }

    // The import finds the object row again and the user's renaming edits it in place: neither
    // touches the limits. Deleting the object takes them along.
    void keptThroughReimportAndRename()
    {
        int key = importObject(7, QStringLiteral("Van"));
        ObjectLimits::write(db(), key, { 2.0, 8.0 });
        QCOMPARE(importObject(7, QStringLiteral("Van 2")), key);
        QCOMPARE(ObjectLimits::read(db(), key), (TemperatureLimits { 2.0, 8.0 }));

        MeasurementLists lists(*m_store);
        lists.RefreshObjects(QString());
        QVERIFY(m_store->FDQObiekty.locate(QStringLiteral("IDOB"), key));
        lists.renameCurrentObject(QStringLiteral("Delivery van"));
        QCOMPARE(ObjectLimits::read(db(), key), (TemperatureLimits { 2.0, 8.0 }));
        QCOMPARE(ObjectLimits::findObject(db(), ThulDeviceId, QStringLiteral("Van 2")), key);

        lists.deleteCurrentObject();
        QCOMPARE(peerInt(db(), QStringLiteral("select count(*) from LIMITY")), 0);
        // A new import of the logger object starts without limits.
        QVERIFY(ObjectLimits::read(db(), importObject(7, QStringLiteral("Van"))).isEmpty());
    }

    void findObject_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<int>("number"); // IDO_INDEV of the object found, -1 for an error
        QTest::addColumn<QString>("error");
        QTest::newRow("number") << "12" << 12 << "";
        QTest::newRow("name") << "Freezer" << 5 << "";
        QTest::newRow("name with blanks") << "  Freezer " << 5 << "";
        QTest::newRow("number before name") << "5" << 5 << "";
        QTest::newRow("name that looks like a number") << "99" << 12 << "";
        QTest::newRow("unknown") << "Oven" << -1 << "No object \"Oven\"";
        QTest::newRow("twice") << "Shelf" << -1 << "2 objects are named \"Shelf\"";
    }

    void findObject()
    {
        QFETCH(QString, given);
        QFETCH(int, number);
        QFETCH(QString, error);
        importObject(12, QStringLiteral("99"));
        importObject(5, QStringLiteral("Freezer"));
        importObject(6, QStringLiteral("Shelf"));
        importObject(8, QStringLiteral("Shelf"));
        try {
            int key = ObjectLimits::findObject(db(), ThulDeviceId, given);
            QVERIFY(error.isEmpty());
            QCOMPARE(peerInt(db(), QStringLiteral("select IDO_INDEV from OBIEKTY where IDOB = ?"),
                         { key }),
                number);
        } catch (const ThulError& e) {
            QVERIFY2(!error.isEmpty() && e.message().startsWith(error), qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TstObjectLimits)
#include "tst_objectlimits.moc"
