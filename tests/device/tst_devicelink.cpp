// Discovery and the command exchange against the simulated back-end with a manual clock: every
// wait moves virtual time, so the timing rules are checked exactly and the test runs at once.
#include "device/DeviceLink.h"
#include "device/DeviceProtocol.h"
#include "device/SimulatedD2xx.h"

#include <QtTest>

// Each slot runs against the simulated back-end and a virtual clock, so timings are compared
// exactly rather than measured; init() rebuilds the shared fixture before every slot and every
// data row.
class TstDeviceLink : public QObject {
    Q_OBJECT

    ManualClock m_clock;
    std::unique_ptr<SimulatedD2xx> m_d2xx;
    // Built over *m_d2xx and declared after it, so it is destroyed before the back-end it refers
    // to.
    std::unique_ptr<tftdichip> m_chip;
    // Filled by FindPPDevices from index 0; entries past the returned count keep whatever they
    // held before, so init() clears them all.
    PPDeviceList m_lista;
    // FindPPDevices leaves here the serial of the last device it looked at, logger or not.
    QByteArray m_serial;

    // The logger set up the way the import does it.
    SimulatedLogger* openLogger(LoggerModel model = LoggerModel::demo())
    {
        // Opens and configures the channel in the same order as the import, so the line settings
        // match what the simulated logger expects.
        SimulatedLogger* logger = m_d2xx->addDevice("PPKH0001", std::move(model));
        m_chip->openDeviceBySerial("PPKH0001");
        m_chip->resetDevice();
        m_chip->setBaudRate(fBaud115200);
        m_chip->setDataCharacteristics(fBits8, fStopBits1, fParityNone);
        m_chip->setLatencyTimer(protocol::kLatencyTimerMs);
        m_chip->api().setUSBParameters(m_chip->fhandle, 16, 16);
        m_chip->setFlowControl(fFlowNone, 0, 0);
        m_chip->setTimeouts(protocol::kReadTimeoutMs, protocol::kWriteTimeoutMs);
        // Lets the settling pause pass in virtual time, so exchange timings start after it.
        m_clock.advance(protocol::kSettlingPauseMs);
        // Clearing the log makes callLog() and queuePolls() show only the exchange that follows,
        // starting with its purge.
        m_d2xx->clearCallLog();
        return logger;
    }

    // Returns the byte count reported by each FT_GetQueueStatus call in order, parsed from the log
    // entry's second field; for example, "FT_GetQueueStatus 17" gives 17.
    QList<int> queuePolls() const
    {
        QList<int> polls;
        for (const QString& call : m_d2xx->callLog())
            if (call.startsWith(QLatin1String("FT_GetQueueStatus ")))
                polls.append(call.section(' ', 1).toInt());
        return polls;
    }

private slots:
    // Creates the back-end before the chip, because the chip is constructed over the new back-end.
    void init()
    {
        m_clock = ManualClock();
        m_d2xx = std::make_unique<SimulatedD2xx>(m_clock);
        m_chip = std::make_unique<tftdichip>(*m_d2xx);
        m_lista.fill(QByteArray());
        m_serial.clear();
    }

    // Only serials that start with upper-case "PP" and have at least five characters are accepted
    // ("PP12" and "PPKH" fail, "PPKH0" passes). Accepted serials keep the order in which they are
    // attached.
    void discovery_data()
    {
        QTest::addColumn<QList<QByteArray>>("attached");
        QTest::addColumn<QList<QByteArray>>("accepted");
        QTest::newRow("three devices")
            << QList<QByteArray> { "PPA1B2", "PP12", "FT123456" } << QList<QByteArray> { "PPA1B2" };
        QTest::newRow("lower-case pp") << QList<QByteArray> { "ppA1B2C3" } << QList<QByteArray>();
        QTest::newRow("mixed case")
            << QList<QByteArray> { "PpA1B2C3", "pPA1B2C3" } << QList<QByteArray>();
        QTest::newRow("two loggers") << QList<QByteArray> { "FT000001", "PPKH0002", "PPKH0001" }
                                     << QList<QByteArray> { "PPKH0002", "PPKH0001" };
        QTest::newRow("four characters") << QList<QByteArray> { "PPKH" } << QList<QByteArray>();
        QTest::newRow("five characters")
            << QList<QByteArray> { "PPKH0" } << QList<QByteArray> { "PPKH0" };
        QTest::newRow("nothing attached") << QList<QByteArray>() << QList<QByteArray>();
    }

    void discovery()
    {
        QFETCH(QList<QByteArray>, attached);
        QFETCH(QList<QByteArray>, accepted);
        for (const QByteArray& serial : attached)
            m_d2xx->addDevice(serial);
        int hookCalls = 0;
        const int found = FindPPDevices(*m_chip, m_lista, m_serial, m_clock, [&] { ++hookCalls; });
        QCOMPARE(found, accepted.size());
        for (int i = 0; i < accepted.size(); ++i)
            QCOMPARE(m_lista[std::size_t(i)], accepted[i]);
        // The slot right after the last accepted serial stays empty, as init() cleared it.
        QVERIFY(m_lista[std::size_t(accepted.size())].isEmpty());
        QCOMPARE(m_serial, attached.isEmpty() ? QByteArray() : attached.last());
        // One list without a logger means a second look 2000 ms later, and no third.
        const QList<qint64> expectedQueries
            = accepted.isEmpty() ? QList<qint64> { 0, 2000 } : QList<qint64> { 0 };
        QCOMPARE(m_d2xx->listQueryTimes(), expectedQueries);
        // The hook runs once per attached device per list query: for example, three devices and
        // one query give 3 calls, while a failed first look gives two queries.
        QCOMPARE(hookCalls, attached.size() * int(expectedQueries.size()));
        // Discovery leaves the channel closed whatever it opened.
        QVERIFY(!m_chip->fconnected);
    }

    void retryFindsLateLogger()
    {
        m_d2xx->addDevice("FT000001");
        // The third argument delays this logger's appearance, so the query at 0 ms misses it and
        // the retry at 2000 ms finds it.
        m_d2xx->addDevice("PPKH0001", std::nullopt, 1500);
        QByteArrayList seenByHook;
        const int found = FindPPDevices(
            *m_chip, m_lista, m_serial, m_clock, [&] { seenByHook.append(m_serial); });
        QCOMPARE(found, 1);
        QCOMPARE(m_lista[0], QByteArray("PPKH0001"));
        QCOMPARE(m_d2xx->listQueryTimes(), (QList<qint64> { 0, 2000 }));
        QCOMPARE(m_clock.elapsedMs(), 2000);
        // First pass: messages after taking the serial number; retry: before it.
        QCOMPARE(seenByHook, (QByteArrayList { "FT000001", "FT000001", "FT000001" }));
    }

    // Only one logger is found, so slot 1 is not written.
    void entriesBeyondCountKeepOldText()
    {
        m_lista[1] = "PPOLD001";
        m_d2xx->addDevice("PPNEW001");
        QCOMPARE(FindPPDevices(*m_chip, m_lista, m_serial, m_clock), 1);
        QCOMPARE(m_lista[0], QByteArray("PPNEW001"));
        QCOMPARE(m_lista[1], QByteArray("PPOLD001"));
    }

    void closesOpenChannel()
    {
        m_d2xx->addDevice("PPKH0001");
        QVERIFY(m_chip->openDeviceBySerial("PPKH0001"));
        QCOMPARE(FindPPDevices(*m_chip, m_lista, m_serial, m_clock), 1);
        QVERIFY(!m_chip->fconnected);
        // A channel that was open before discovery is closed too, and no handle remains.
        QCOMPARE(m_d2xx->openHandleCount(), 0);
    }

    void failedListQueriesFindNothing_data()
    {
        QTest::addColumn<quint32>("createStatus");
        QTest::addColumn<quint32>("getStatus");
        QTest::newRow("count fails") << quint32(FT_OTHER_ERROR) << quint32(FT_OK);
        QTest::newRow("fetch fails") << quint32(FT_OK) << quint32(FT_IO_ERROR);
    }

    // A failure of either list call counts as an empty list: the retry still happens at 2000 ms,
    // and slot 0 is not written.
    void failedListQueriesFindNothing()
    {
        QFETCH(quint32, createStatus);
        QFETCH(quint32, getStatus);
        m_d2xx->addDevice("PPKH0001");
        m_d2xx->setListFailure(createStatus, getStatus);
        QCOMPARE(FindPPDevices(*m_chip, m_lista, m_serial, m_clock), 0);
        QCOMPARE(m_d2xx->listQueryTimes(), (QList<qint64> { 0, 2000 }));
        QVERIFY(m_lista[0].isEmpty());
    }

    void moreThanHundredLoggers()
    {
        for (int i = 0; i < 105; ++i)
            m_d2xx->addDevice(QByteArray("PP") + QByteArray::number(1000 + i));
        // Only kMaxPPDevices serials are stored, the last being PP1099. m_serial being PP1104
        // shows that all 105 devices were still looked at.
        QCOMPARE(FindPPDevices(*m_chip, m_lista, m_serial, m_clock), kMaxPPDevices);
        QCOMPARE(m_lista[99], QByteArray("PP1099"));
        QCOMPARE(m_serial, QByteArray("PP1104"));
    }

    void identityEndsAtFirstPollWithSeventeen()
    {
        SimulatedLogger* logger = openLogger();
        const QByteArray reply = SendCommand(
            *m_chip, protocol::identityCommand(), protocol::kIdentityReplyLength, m_clock);
        QCOMPARE(reply, logger->model().identity);
        // The first poll finds nothing waiting and the second finds all 17 bytes, so polling stops
        // without waiting for more.
        QCOMPARE(queuePolls(), (QList<int> { 0, 17 }));
        QCOMPARE(m_d2xx->callLog().first(), QStringLiteral("FT_Purge 1"));
        // The log shows the identity command as hex bytes: 0x49 ('I') followed by carriage return.
        QCOMPARE(m_d2xx->callLog().at(1), QStringLiteral("FT_Write 49 0d"));
        // The read asks for the expected 17 plus 5 bytes and gets the 17 waiting.
        QVERIFY(m_d2xx->callLog().contains(QStringLiteral("FT_Read 22 -> 17")));
        // two polls of 5 ms, 10 ms before the read, and the read's own 5 ms timeout
        QCOMPARE(m_clock.nowMs() - 100 - 0, 5 + 5 + 10 + 5);
    }

    void wholeReplyWithoutExpectedLength()
    {
        SimulatedLogger* logger = openLogger();
        // An expected length of 0 means reading until the reply ends, without a count to stop at.
        const QByteArray list = SendCommand(*m_chip, protocol::objectListCommand(), 0, m_clock);
        QCOMPARE(list, logger->model().objectListReply());
        // the largest object: 2400 readings, about 1.9 s of continuous line time
        const QByteArray m = SendCommand(*m_chip, protocol::measurementCommand(3), 0, m_clock);
        // 2400 records of 9 bytes each, plus one end byte.
        QCOMPARE(m.size(), 2400 * 9 + 1);
        QCOMPARE(m, logger->model().measurementReply(3));
    }

    // Object number 13 equals the carriage-return byte, yet the whole reply arrives. The last
    // command the logger hears is "M\r".
    void objectThirteen()
    {
        SimulatedLogger* logger = openLogger();
        const QByteArray m = SendCommand(*m_chip, protocol::measurementCommand(13), 0, m_clock);
        QCOMPARE(m, logger->model().measurementReply(13));
        QVERIFY(m.size() > 1000);
        QCOMPARE(logger->commandsHeard().last(), QByteArray("M\r"));
    }

    void gapCutsReply()
    {
        SimulatedLogger* logger = openLogger();
        logger->addFault(LoggerFault::LongPause, 'L');
        const QByteArray full = logger->model().objectListReply();
        const QByteArray reply = SendCommand(*m_chip, protocol::objectListCommand(), 0, m_clock);
        // The long pause is taken as the end of the reply, so only the first half arrives and it
        // has no end byte.
        QCOMPARE(reply, full.left(full.size() / 2));
        QVERIFY(!protocol::isValidListReply(reply));
    }

    void noAnswerTakesAboutOneSecond()
    {
        SimulatedLogger* logger = openLogger();
        logger->addFault(LoggerFault::NoAnswer);
        const qint64 start = m_clock.nowMs();
        const QByteArray reply = SendCommand(*m_chip, protocol::identityCommand(), 17, m_clock);
        QVERIFY(reply.isEmpty());
        const qint64 took = m_clock.nowMs() - start;
        // Polling gives up after about one second of silence, at roughly 5 ms per poll, which the
        // poll count above 190 confirms.
        QVERIFY2(took > 1000 && took < 1050, qPrintable(QString::number(took)));
        QVERIFY(queuePolls().size() > 190);
    }

    void leftoversArePurged()
    {
        SimulatedLogger* logger = openLogger();
        int written = 0;
        // The list reply stays queued; the identity exchange's purge must drop it, or those bytes
        // would come first.
        m_chip->write("L\r", 2, written); // a reply nobody reads
        m_clock.advance(500);
        const QByteArray reply = SendCommand(*m_chip, protocol::identityCommand(), 17, m_clock);
        QCOMPARE(reply, logger->model().identity);
    }

    void replyCutToCountedBytes()
    {
        // E smaller than the reply: the read asks for E + 5 and keeps what it got, no more than
        // were counted; the rest is removed by the next exchange's purge.
        SimulatedLogger* logger = openLogger();
        // With E = 3 the read asks for 8 bytes and keeps 8 of the 17 waiting. The remaining 9 are
        // purged by the next exchange, which then returns the full identity.
        const QByteArray first = SendCommand(*m_chip, protocol::identityCommand(), 3, m_clock);
        QCOMPARE(first, logger->model().identity.left(8));
        const QByteArray second = SendCommand(*m_chip, protocol::identityCommand(), 17, m_clock);
        QCOMPARE(second, logger->model().identity);
    }

    void brokenReplies_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("identity cut short")
            << int(LoggerFault::CutShort) << protocol::identityCommand();
        QTest::newRow("wrong identity")
            << int(LoggerFault::WrongIdentity) << protocol::identityCommand();
        QTest::newRow("identity garbage")
            << int(LoggerFault::Garbage) << protocol::identityCommand();
        QTest::newRow("list without star")
            << int(LoggerFault::MissingEnd) << protocol::objectListCommand();
        QTest::newRow("list garbage") << int(LoggerFault::Garbage) << protocol::objectListCommand();
        QTest::newRow("list cut short")
            << int(LoggerFault::CutShort) << protocol::objectListCommand();
        QTest::newRow("measurements without star")
            << int(LoggerFault::MissingEnd) << protocol::measurementCommand(5);
        QTest::newRow("measurements cut short")
            << int(LoggerFault::CutShort) << protocol::measurementCommand(5);
    }

    void brokenReplies()
    {
        QFETCH(int, fault);
        QFETCH(QByteArray, command);
        SimulatedLogger* logger = openLogger();
        logger->addFault(LoggerFault(fault));
        const bool identity = command == protocol::identityCommand();
        // Identity replies have a known length of 17, while list and measurement replies are read
        // to their end. A broken reply must still come back non-empty and fail its validity check.
        const QByteArray reply = SendCommand(*m_chip, command, identity ? 17 : 0, m_clock);
        QVERIFY(!reply.isEmpty());
        if (identity)
            QVERIFY(!protocol::isValidIdentity(reply));
        else
            QVERIFY(!protocol::isValidListReply(reply));
    }

    void cablePulledMidReply()
    {
        SimulatedLogger* logger = openLogger();
        logger->addFault(LoggerFault::Unplug, 'M');
        const QByteArray full = logger->model().measurementReply(1);
        const qint64 start = m_clock.nowMs();
        const QByteArray reply = SendCommand(*m_chip, protocol::measurementCommand(1), 0, m_clock);
        QVERIFY(reply.size() < full.size());
        QCOMPARE(reply, full.left(reply.size()));
        QVERIFY(!protocol::isValidListReply(reply));
        // The unplug ends the reply early, well within the one-second silence limit.
        QVERIFY(m_clock.nowMs() - start < 1000);
        // and the next command finds nobody there, at once
        const qint64 next = m_clock.nowMs();
        QVERIFY(SendCommand(*m_chip, protocol::identityCommand(), 17, m_clock).isEmpty());
        // Once the device is gone, the next exchange returns empty without waiting for the
        // timeout.
        QVERIFY(m_clock.nowMs() - next < 100);
    }

    void wrongLineSettingsGetNoAnswer()
    {
        SimulatedLogger* logger = openLogger();
        // At 9600 baud the logger hears no command at all, so nothing comes back.
        m_chip->setBaudRate(fBaud9600);
        QVERIFY(SendCommand(*m_chip, protocol::identityCommand(), 17, m_clock).isEmpty());
        QVERIFY(logger->commandsHeard().isEmpty());
    }

    // No channel was opened, so the exchange returns empty without polling for the timeout.
    void closedChannelGivesEmptyReplyAtOnce()
    {
        const QByteArray reply = SendCommand(*m_chip, protocol::identityCommand(), 17, m_clock);
        QVERIFY(reply.isEmpty());
        QVERIFY(m_clock.nowMs() < 100);
    }
};

QTEST_GUILESS_MAIN(TstDeviceLink)
#include "tst_devicelink.moc"
