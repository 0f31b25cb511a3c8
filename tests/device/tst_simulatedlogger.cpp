// The simulated logger: the demo model the import's demo mode shows, the command parser, and
// the pacing of its replies at the line rate.
#include "device/DeviceProtocol.h"
#include "device/SimulatedD2xx.h"

#include <QSet>
#include <QtTest>

class TstSimulatedLogger : public QObject {
    Q_OBJECT

private slots:
    void demoModelLooksReal()
    {
        const LoggerModel model = LoggerModel::demo();
        QVERIFY(protocol::isValidIdentity(model.identity));
        QCOMPARE(model.identity.size(), protocol::kIdentityReplyLength);
        QCOMPARE(
            protocol::decodeIdentity(model.identity).serialNumber(), QStringLiteral("KH240117"));
        QCOMPARE(protocol::decodeIdentity(model.identity).firmware(), QStringLiteral("2.14"));

        // The list must hold 12 records with 12 distinct numbers, so no number repeats; 13 is
        // among them, the number whose byte equals the carriage return.
        const QByteArray list = model.objectListReply();
        QVERIFY(protocol::isValidListReply(list));
        const QList<protocol::ObjectRecord> objects = protocol::decodeObjectList(list);
        QCOMPARE(objects.size(), 12);
        QSet<int> numbers;
        QStringList names;
        for (const protocol::ObjectRecord& o : objects) {
            numbers.insert(o.number);
            names.append(o.name());
        }
        QCOMPARE(numbers.size(), 12);
        QVERIFY(numbers.contains(13));
        QVERIFY(names.contains(QStringLiteral("Chłodnia 1")));
        QVERIFY(names.contains(QStringLiteral("Mroźnia A")));
        QVERIFY(names.contains(QStringLiteral("Zamrażarka 3")));
        QVERIFY(names.contains(QStringLiteral("Komora dojrzewania 1")));

        int invalid = 0;
        for (const protocol::ObjectRecord& o : objects) {
            // Each object's reply is checked on its own: 200 to 3000 readings whose valid
            // timestamps strictly rise, with temperatures between -40 and 50, spanning at least 21
            // days.
            const QByteArray reply = model.measurementReply(o.number);
            QVERIFY(protocol::isValidListReply(reply));
            const QList<protocol::MeasurementRecord> readings
                = protocol::decodeMeasurementList(reply);
            QVERIFY2(readings.size() >= 200 && readings.size() <= 3000, qPrintable(o.name()));
            QDateTime first, last;
            for (const protocol::MeasurementRecord& m : readings) {
                // Invalid readings are only counted, not checked for order or range; across all 12
                // objects there must be exactly two.
                if (!m.isValid()) {
                    ++invalid;
                    continue;
                }
                if (!first.isValid())
                    first = m.timestamp();
                QVERIFY(!last.isValid() || m.timestamp() > last);
                last = m.timestamp();
                QVERIFY(m.temperatureC() > -40 && m.temperatureC() < 50);
            }
            QVERIFY(first.daysTo(last) >= 21); // several weeks
        }
        QCOMPARE(invalid, 2);
    }

    void demoIsTheSameEveryTime()
    {
        // Two separately built demo models must give byte-identical replies.
        QCOMPARE(
            LoggerModel::demo().measurementReply(10), LoggerModel::demo().measurementReply(10));
    }

    void unknownObjectHasNoReadings()
    {
        // 200 is not an object number in the demo list; its reply is the bare "*" with no records.
        QCOMPARE(LoggerModel::demo().measurementReply(200), QByteArray("*"));
    }

    void parser_data()
    {
        // Each row gives the chunks written in order and the commands the logger should record,
        // each as its letter plus any object byte.
        QTest::addColumn<QByteArrayList>("writes");
        QTest::addColumn<QByteArrayList>("heard");
        QTest::newRow("identity") << QByteArrayList { "I\r" } << QByteArrayList { "I" };
        QTest::newRow("split writes") << QByteArrayList { "L", "\r" } << QByteArrayList { "L" };
        // A lone "M\r" is heard as M for object 13, whose number byte is the carriage return
        // itself.
        QTest::newRow("object 13") << QByteArrayList { "M\r" } << QByteArrayList { "M\r" };
        QTest::newRow("object 12") << QByteArrayList { "M\x0c\r" } << QByteArrayList { "M\x0c" };
        QTest::newRow("object 'I'") << QByteArrayList { "MI\r" } << QByteArrayList { "MI" };
        // Bytes that start no command are skipped, an "I" cut short by another letter is dropped
        // in favour of the later command, and lowercase letters are not commands.
        QTest::newRow("noise before") << QByteArrayList { "xyI\r" } << QByteArrayList { "I" };
        QTest::newRow("unfinished then command")
            << QByteArrayList { "IL\r" } << QByteArrayList { "L" };
        QTest::newRow("lower case") << QByteArrayList { "i\r" } << QByteArrayList {};
        QTest::newRow("two in one") << QByteArrayList { "I\rL\r" } << QByteArrayList { "I", "L" };
    }

    void parser()
    {
        QFETCH(QByteArrayList, writes);
        QFETCH(QByteArrayList, heard);
        SimulatedLogger logger(LoggerModel::demo());
        // Every chunk arrives at time 0 with the last argument true; noiseOnTheLineIsIgnored shows
        // that false makes the logger ignore the bytes.
        for (const QByteArray& w : writes)
            logger.receive(w, 0, true);
        QCOMPARE(logger.commandsHeard(), heard);
    }

    void pacedAtLineRate()
    {
        SimulatedLogger logger(LoggerModel::demo());
        logger.setResponseDelayMs(0);
        logger.receive("M\x01\r", 0, true);
        // 10 bits a byte at 115200 bit/s: 11520 bytes a second, after the 3 command bytes.
        const qint64 commandUs = (3 * 10 * 1000000 + 115199) / 115200;
        for (const int ms : { 1, 10, 100, 1000 }) {
            // For 1 ms: (1000 - 261) * 115200 / 10000000 truncates to 8 bytes; for 10 ms it gives
            // 112.
            const qint64 expected = (qint64(ms) * 1000 - commandUs) * 115200 / 10000000;
            QCOMPARE(logger.available(qint64(ms) * 1000), int(expected));
        }
        // By 10 s the formula would give far more than the reply holds, so available stops at the
        // reply's full length of 16201 bytes.
        QCOMPARE(logger.available(10'000'000), 1800 * 9 + 1);
    }

    void purgeKeepsBytesInFlight()
    {
        SimulatedLogger logger(LoggerModel::demo());
        logger.receive("L\r", 0, true);
        const int early = logger.available(10'000);
        QVERIFY(early > 0);
        // Drops only what has arrived by 10 ms; the bytes still on the line come later, so take
        // returns the list minus the early part.
        logger.discardArrived(10'000);
        QCOMPARE(logger.available(10'000), 0);
        QCOMPARE(logger.take(1000, 1'000'000).size(),
            LoggerModel::demo().objectListReply().size() - early);
    }

    void noiseOnTheLineIsIgnored()
    {
        SimulatedLogger logger(LoggerModel::demo());
        logger.receive("I\r", 0, false);
        QCOMPARE(logger.available(1'000'000), 0);
        QVERIFY(logger.commandsHeard().isEmpty());
    }

    void faultOnlyForChosenObject()
    {
        SimulatedLogger logger(LoggerModel::demo());
        // The fault is tied to command M and object 2: that request gets nothing even after 5 s,
        // while object 1, asked at 5 s, gets the full demo reply by 10 s.
        logger.addFault(LoggerFault::NoAnswer, 'M', 2);
        logger.receive("M\x02\r", 0, true);
        QCOMPARE(logger.available(5'000'000), 0);
        logger.receive("M\x01\r", 5'000'000, true);
        QCOMPARE(logger.take(100000, 10'000'000), LoggerModel::demo().measurementReply(1));
    }

    void demoBackEndListsOneLogger()
    {
        ManualClock clock;
        // The demo back end runs on a ManualClock and lists exactly one device, whose serial has a
        // simulated logger behind it.
        auto d2xx = SimulatedD2xx::createDemo(clock);
        quint32 count = 0;
        QCOMPARE(d2xx->createDeviceInfoList(&count), FT_OK);
        QCOMPARE(count, 1u);
        ftdiDeviceNode node {};
        QCOMPARE(d2xx->getDeviceInfoList(&node, &count), FT_OK);
        QCOMPARE(ftdi::nodeSerial(node), QByteArray(SimulatedD2xx::kDemoSerial));
        QCOMPARE(QByteArray(SimulatedD2xx::kDemoSerial), QByteArray("PPKH0001"));
        QVERIFY(d2xx->logger(SimulatedD2xx::kDemoSerial));
    }
};

QTEST_GUILESS_MAIN(TstSimulatedLogger)
#include "tst_simulatedlogger.moc"
