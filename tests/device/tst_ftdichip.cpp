// The channel wrapper: its exceptions, the D2XX values it sends, the device-information list,
// and bool results that are true exactly on FT_OK. The simulated back-end logs every call.
#include "device/FTDIchip.h"
#include "device/SimulatedD2xx.h"

#include <QtTest>

// Each test gets a fresh simulated D2XX back-end holding two devices and a wrapper over it; the
// back-end logs every driver call as text, so tests check what reached the driver by comparing
// that log.
class TstFtdiChip : public QObject {
    Q_OBJECT

    ManualClock m_clock;
    // Declared before m_chip, so members are destroyed in reverse order and m_chip goes first.
    std::unique_ptr<SimulatedD2xx> m_d2xx;
    std::unique_ptr<tftdichip> m_chip;

    // Opens the demo logger and then clears the log, so each test's log checks see only its own
    // calls.
    void openLogger()
    {
        QVERIFY(m_chip->openDeviceBySerial("PPKH0001"));
        m_d2xx->clearCallLog();
    }

private slots:
    // QtTest runs init before each test function, so each starts with the logger "PPKH0001" with
    // demo data and the plain device "FT123456", added in that order, which deviceListInOrder
    // relies on.
    void init()
    {
        m_d2xx = std::make_unique<SimulatedD2xx>(m_clock);
        m_d2xx->addDevice("PPKH0001", LoggerModel::demo());
        m_d2xx->addDevice("FT123456");
        m_chip = std::make_unique<tftdichip>(*m_d2xx);
    }

    // A new wrapper is not connected and holds handle 0.
    void startsClosed()
    {
        QVERIFY(!m_chip->fconnected);
        QCOMPARE(m_chip->fhandle, 0u);
    }

    // Closing a wrapper that is not open throws FtdiError, whose message names the class and
    // method.
    void closeWhileClosedRaises()
    {
        try {
            m_chip->closeDevice();
            QFAIL("no exception");
        } catch (const FtdiError& e) {
            QCOMPARE(e.message(), QStringLiteral("tftdichip.closeDevice: Not open"));
        }
    }

    // A second open while one is open throws before any driver call and keeps the first handle, so
    // the back-end still has one handle open.
    void openWhileOpenRaisesAndKeepsDevice()
    {
        openLogger();
        const FT_HANDLE handle = m_chip->fhandle;
        try {
            m_chip->openDeviceBySerial("FT123456");
            QFAIL("no exception");
        } catch (const FtdiError& e) {
            QCOMPARE(e.message(), QStringLiteral("tftdichip.openDeviceBySerial: Already open"));
        }
        QVERIFY(m_chip->fconnected);
        QCOMPARE(m_chip->fhandle, handle);
        QVERIFY(m_d2xx->callLog().isEmpty()); // nothing reached the driver
        QCOMPARE(m_d2xx->openHandleCount(), 1);
    }

    // operation picks the method called in argumentErrors: 0 setBaudRate, 1
    // setDataCharacteristics, 2 setFlowControl, 3 purgeQueue; codes holds raw values cast to the
    // enum types, including out-of-range ones.
    void argumentErrors_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QString>("message");
        const QString base = QStringLiteral("tftdichip.");
        QTest::newRow("baud 14") << 0 << QList<int> { 14 }
                                 << base + "setBaudRate: Invalid baud rate";
        QTest::newRow("baud -1") << 0 << QList<int> { -1 }
                                 << base + "setBaudRate: Invalid baud rate";
        // Checked in the order wordLength, stopBits, parity.
        QTest::newRow("all three bad")
            << 1 << QList<int> { 2, 2, 5 } << base + "setDataCharacteristics: Invalid wordLength";
        QTest::newRow("stop and parity bad")
            << 1 << QList<int> { 0, 2, 5 } << base + "setDataCharacteristics: Invalid stopBits";
        QTest::newRow("parity bad")
            << 1 << QList<int> { 0, 0, 5 } << base + "setDataCharacteristics: Invalid parity";
        QTest::newRow("parity -1")
            << 1 << QList<int> { 1, 1, -1 } << base + "setDataCharacteristics: Invalid parity";
        QTest::newRow("flow 4") << 2 << QList<int> { 4 }
                                << base + "setFlowControl: Invalid flowcontrol";
        QTest::newRow("queue 3") << 3 << QList<int> { 3 } << base + "purgeQueue: Invalid queue";
    }

    // An argument out of range throws, and the empty log shows the check happens before the driver
    // is called.
    void argumentErrors()
    {
        QFETCH(int, operation);
        QFETCH(QList<int>, codes);
        QFETCH(QString, message);
        openLogger();
        try {
            switch (operation) {
            case 0:
                m_chip->setBaudRate(fBaudRate(codes[0]));
                break;
            case 1:
                m_chip->setDataCharacteristics(
                    fWordLength(codes[0]), fStopBits(codes[1]), fParity(codes[2]));
                break;
            case 2:
                m_chip->setFlowControl(fFlowControl(codes[0]), 0, 0);
                break;
            default:
                m_chip->purgeQueue(fQueue(codes[0]));
                break;
            }
            QFAIL("no exception");
        } catch (const FtdiError& e) {
            QCOMPARE(e.message(), message);
        }
        QVERIFY(m_d2xx->callLog().isEmpty());
    }

    // Each row gives the exact text the back-end logs for the call: queue and parity codes pass
    // through as numbers, word lengths as 7 or 8, stop bits 1 and 2 as 0 and 2, and flow modes as
    // 0, 256, 512 and 1024.
    void valuesSent_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QString>("logged");
        QTest::newRow("purge receive") << 3 << QList<int> { fReceiveQueue } << "FT_Purge 1";
        QTest::newRow("purge send") << 3 << QList<int> { fSendQueue } << "FT_Purge 2";
        QTest::newRow("purge all") << 3 << QList<int> { fAll } << "FT_Purge 3";
        QTest::newRow("8N1") << 1 << QList<int> { fBits8, fStopBits1, fParityNone }
                             << "FT_SetDataCharacteristics 8 0 0";
        QTest::newRow("7O2") << 1 << QList<int> { fBits7, fStopBits2, fParityOdd }
                             << "FT_SetDataCharacteristics 7 2 1";
        QTest::newRow("8 even") << 1 << QList<int> { fBits8, fStopBits1, fParityEven }
                                << "FT_SetDataCharacteristics 8 0 2";
        QTest::newRow("mark") << 1 << QList<int> { fBits8, fStopBits1, fParityMark }
                              << "FT_SetDataCharacteristics 8 0 3";
        QTest::newRow("space") << 1 << QList<int> { fBits8, fStopBits1, fParitySpace }
                               << "FT_SetDataCharacteristics 8 0 4";
        QTest::newRow("flow none") << 2 << QList<int> { fFlowNone } << "FT_SetFlowControl 0 17 19";
        QTest::newRow("flow rts") << 2 << QList<int> { fFlowRTSCTS }
                                  << "FT_SetFlowControl 256 17 19";
        QTest::newRow("flow dtr") << 2 << QList<int> { fFlowDTRDSR }
                                  << "FT_SetFlowControl 512 17 19";
        QTest::newRow("flow xon") << 2 << QList<int> { fFlowXONXOFF }
                                  << "FT_SetFlowControl 1024 17 19";
        // Baud code n maps to rates[n], so code 10 is 115200, which baud115200IsCode10 pins.
        const int rates[] = { 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200,
            230400, 460800, 921600 };
        for (int code = 0; code < 14; ++code)
            QTest::addRow("baud code %d", code)
                << 0 << QList<int> { code } << QStringLiteral("FT_SetBaudRate %1").arg(rates[code]);
    }

    void valuesSent()
    {
        QFETCH(int, operation);
        QFETCH(QList<int>, codes);
        QFETCH(QString, logged);
        openLogger();
        bool ok = false;
        switch (operation) {
        case 0:
            ok = m_chip->setBaudRate(fBaudRate(codes[0]));
            break;
        case 1:
            ok = m_chip->setDataCharacteristics(
                fWordLength(codes[0]), fStopBits(codes[1]), fParity(codes[2]));
            break;
        case 2:
            // 0x11 and 0x13 show up in the log as 17 and 19, so the two character arguments are
            // passed on unchanged.
            ok = m_chip->setFlowControl(fFlowControl(codes[0]), 0x11, 0x13);
            break;
        default:
            ok = m_chip->purgeQueue(fQueue(codes[0]));
            break;
        }
        // Each call returns true because the driver returned FT_OK, and exactly one driver call is
        // logged.
        QVERIFY(ok);
        QCOMPARE(m_d2xx->callLog(), QStringList { logged });
    }

    void baud115200IsCode10() { QCOMPARE(int(fBaud115200), 10); }

    // These calls are forwarded with their arguments as given; setUSBParameters is reached through
    // api() using the wrapper's handle.
    void otherSettingsPassThrough()
    {
        openLogger();
        QVERIFY(m_chip->setLatencyTimer(2));
        QVERIFY(m_chip->setTimeouts(5, 7));
        QVERIFY(m_chip->resetDevice());
        QVERIFY(m_chip->api().setUSBParameters(m_chip->fhandle, 16, 16) == FT_OK);
        QCOMPARE(m_d2xx->callLog(),
            (QStringList { "FT_SetLatencyTimer 2", "FT_SetTimeouts 5 7", "FT_ResetDevice",
                "FT_SetUSBParameters 16 16" }));
    }

    // The back-end has no devices, and the list pointer starts as a non-null sentinel so the test
    // can tell that an empty result sets it to nullptr and count to 0.
    void emptyDeviceList()
    {
        SimulatedD2xx none(m_clock);
        tftdichip chip(none);
        quint32 count = 99;
        auto* sentinel = reinterpret_cast<pftdiDeviceList>(0x1);
        pftdiDeviceList list = sentinel;
        QVERIFY(chip.createDeviceInfoList(count, list));
        QCOMPARE(count, 0u);
        QVERIFY(list == nullptr);
        tftdichip::destroyDeviceInfoList(list); // an empty list is fine
        QVERIFY(list == nullptr);
    }

    // The list keeps the order in which init added the devices; destroyDeviceInfoList frees it and
    // sets the pointer to nullptr.
    void deviceListInOrder()
    {
        quint32 count = 0;
        pftdiDeviceList list = nullptr;
        QVERIFY(m_chip->createDeviceInfoList(count, list));
        QCOMPARE(count, 2u);
        QVERIFY(list);
        QCOMPARE(ftdi::nodeSerial(list[0]), QByteArray("PPKH0001"));
        QCOMPARE(ftdi::nodeSerial(list[1]), QByteArray("FT123456"));
        tftdichip::destroyDeviceInfoList(list);
        QVERIFY(list == nullptr);
    }

    // When the first listing step fails, the call returns false and writes neither count nor list.
    void failedCountLeavesOutputsUntouched()
    {
        m_d2xx->setListFailure(FT_OTHER_ERROR, FT_OK);
        quint32 count = 42;
        ftdiDeviceNode mine[1] {};
        pftdiDeviceList list = mine;
        QVERIFY(!m_chip->createDeviceInfoList(count, list));
        QCOMPARE(count, 42u);
        QVERIFY(list == mine);
    }

    // When the first step succeeds but fetching fails, the call returns false with count 0 and
    // list nullptr, so no list is handed back.
    void failedFetchReleasesList()
    {
        m_d2xx->setListFailure(FT_OK, FT_IO_ERROR);
        quint32 count = 42;
        pftdiDeviceList list = nullptr;
        QVERIFY(!m_chip->createDeviceInfoList(count, list));
        QCOMPARE(count, 0u);
        QVERIFY(list == nullptr);
    }

    // The 16-byte serial field has no terminating zero and the next field is filled with 'X', so
    // any read past the field would show in the result.
    void nodeSerialStopsAtFieldEnd()
    {
        ftdiDeviceNode node {};
        std::memset(node.serialNumber, 'P', sizeof node.serialNumber); // no terminating zero
        std::memset(node.description, 'X', sizeof node.description);
        QCOMPARE(ftdi::nodeSerial(node), QByteArray(16, 'P'));
    }

    // After a failed open every call returns false, and the count outputs are set to 0 even though
    // the call failed.
    void failedOpenLeavesClosedAndCallsFail()
    {
        QVERIFY(!m_chip->openDeviceBySerial("PPNOTHERE"));
        QVERIFY(!m_chip->fconnected);
        QVERIFY(!m_chip->resetDevice());
        QVERIFY(!m_chip->setBaudRate(fBaud115200));
        int n = -1;
        QVERIFY(!m_chip->getReceiveQueueStatus(n));
        QCOMPARE(n, 0);
        char buffer[4];
        QVERIFY(!m_chip->write("I\r", 2, n));
        QCOMPARE(n, 0);
        QVERIFY(!m_chip->read(buffer, 4, n));
        QCOMPARE(n, 0);
    }

    // Closing releases the driver handle, so the same serial number can be opened again.
    void closeThenReopen()
    {
        openLogger();
        m_chip->closeDevice();
        QVERIFY(!m_chip->fconnected);
        QCOMPARE(m_d2xx->openHandleCount(), 0);
        QVERIFY(m_chip->openDeviceBySerial("PPKH0001"));
        QVERIFY(m_chip->fconnected);
    }

    // The back-end refuses to open a device that another wrapper already holds open.
    void secondChannelCannotOpenSameDevice()
    {
        openLogger();
        tftdichip other(*m_d2xx);
        QVERIFY(!other.openDeviceBySerial("PPKH0001"));
        QVERIFY(!other.fconnected);
    }

    // The demo logger answers the identity command: after the clock advances by 20, its 17-byte
    // reply waits in the receive queue, and read returns only those 17 bytes although the buffer
    // holds 22.
    void writeQueueRead()
    {
        openLogger();
        QVERIFY(m_chip->setBaudRate(fBaud115200));
        QVERIFY(m_chip->setDataCharacteristics(fBits8, fStopBits1, fParityNone));
        QVERIFY(m_chip->setTimeouts(5, 5));
        int written = 0;
        QVERIFY(m_chip->write("I\r", 2, written));
        QCOMPARE(written, 2);
        m_clock.advance(20);
        int waiting = 0;
        QVERIFY(m_chip->getReceiveQueueStatus(waiting));
        QCOMPARE(waiting, 17);
        QByteArray buffer(22, '\0');
        int got = 0;
        QVERIFY(m_chip->read(buffer.data(), int(buffer.size()), got));
        QCOMPARE(got, 17);
        QCOMPARE(buffer.left(got), LoggerModel::demo().identity);
    }

    // Negative byte counts are refused before any driver call, with the count output set to 0.
    void negativeCountsAreRefused()
    {
        openLogger();
        int n = 7;
        QVERIFY(!m_chip->write("I", -1, n));
        QCOMPARE(n, 0);
        char b[1];
        QVERIFY(!m_chip->read(b, -3, n));
        QCOMPARE(n, 0);
        QVERIFY(m_d2xx->callLog().isEmpty());
    }

    // Destroying an open wrapper makes no driver call, not even a close.
    void destroyingMakesNoCall()
    {
        openLogger();
        m_chip.reset();
        QVERIFY(m_d2xx->callLog().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstFtdiChip)
#include "tst_ftdichip.moc"
