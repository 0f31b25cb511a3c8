// FTDI's library back-end, loaded with dlopen: here a stand-in library built by the tests with
// the same exported functions. The stand-in shares the back-end's declarations of those
// functions (written by us from the published API), so it cannot catch a wrong signature; it
// writes the device list at FTDI's documented byte offsets, so it does catch a wrong layout.
// Also: an absent or unrelated library changes nothing, and the combined list puts library
// devices after the others without listing a serial number twice.
#include "device/CombinedD2xx.h"
#include "device/DeviceLink.h"
#include "device/FTDIchip.h"
#include "device/LibraryD2xx.h"
#include "device/SimulatedD2xx.h"

#include <QtTest>

class TstLibraryD2xx : public QObject {
    Q_OBJECT

private slots:
    void absentLibraryChangesNothing()
    {
        LibraryD2xx library(QStringLiteral("libthul-no-such-library.so"));
        QVERIFY(!library.isLoaded());
        QVERIFY(!library.loadError().isEmpty());
        quint32 count = 5;
        QCOMPARE(library.createDeviceInfoList(&count), FT_OK);
        QCOMPARE(count, 0u);
        FT_HANDLE handle = 0;
        QCOMPARE(
            library.openEx("PPLIB001", FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_DEVICE_NOT_FOUND);
        QCOMPARE(library.purge(1, 1), FT_INVALID_HANDLE);
    }

    void unrelatedLibraryIsRefused()
    {
        LibraryD2xx library(QStringLiteral("libm.so.6"));
        QVERIFY(!library.isLoaded());
        QVERIFY(library.loadError().contains(QLatin1String("FT_CreateDeviceInfoList")));
    }

    void channelOverLibrary()
    {
        LibraryD2xx library(QStringLiteral(FAKE_FTD2XX));
        QVERIFY2(library.isLoaded(), qPrintable(library.loadError()));
        tftdichip chip(library);
        quint32 count = 0;
        pftdiDeviceList list = nullptr;
        QVERIFY(chip.createDeviceInfoList(count, list));
        QCOMPARE(count, 2u);
        QCOMPARE(ftdi::nodeSerial(list[0]), QByteArray("PPLIB001"));
        QCOMPARE(ftdi::nodeSerial(list[1]), QByteArray("FTOTHER1"));
        QCOMPARE(QByteArray(list[1].description), QByteArray("Library device"));
        // Every field read from where the vendor's layout puts it.
        QCOMPARE(list[1].locid, 0x2001u);
        QCOMPARE(list[1].deviceType, 5u);
        QCOMPARE(list[1].id, 0x04036001u);
        QCOMPARE(list[1].flags, 0u);
        tftdichip::destroyDeviceInfoList(list);

        QVERIFY(chip.openDeviceBySerial("PPLIB001"));
        QVERIFY(chip.setBaudRate(fBaud115200));
        QVERIFY(chip.setDataCharacteristics(fBits8, fStopBits1, fParityNone));
        QVERIFY(chip.setLatencyTimer(2));
        QVERIFY(chip.api().setUSBParameters(chip.fhandle, 16, 16) == FT_OK);
        QVERIFY(chip.setFlowControl(fFlowNone, 0, 0));
        int n = 0;
        QVERIFY(chip.write("hello", 5, n));
        QCOMPARE(n, 5);
        QVERIFY(chip.getReceiveQueueStatus(n));
        QCOMPARE(n, 5);
        char buffer[16] = {};
        QVERIFY(chip.read(buffer, 3, n));
        QCOMPARE(QByteArray(buffer, n), QByteArray("hel"));
        QVERIFY(chip.purgeQueue(fReceiveQueue));
        QVERIFY(chip.getReceiveQueueStatus(n));
        QCOMPARE(n, 0);

        // The list shows the open device with our handle.
        QVERIFY(chip.createDeviceInfoList(count, list));
        QCOMPARE(list[0].flags & FT_FLAGS_OPENED, FT_FLAGS_OPENED);
        QCOMPARE(list[0].ftHandle, chip.fhandle);
        tftdichip::destroyDeviceInfoList(list);

        chip.closeDevice();
        QVERIFY(!chip.resetDevice());
    }

    void combinedListAndRouting()
    {
        ManualClock clock;
        auto sim = std::make_unique<SimulatedD2xx>(clock);
        SimulatedD2xx* simulated = sim.get();
        sim->addDevice("PPKH0001", LoggerModel::demo());
        sim->addDevice("FTOTHER1"); // also listed by the library: shown once, from here
        std::vector<std::unique_ptr<D2xx>> backEnds;
        backEnds.push_back(std::move(sim));
        backEnds.push_back(std::make_unique<LibraryD2xx>(QStringLiteral(FAKE_FTD2XX)));
        backEnds.push_back(
            std::make_unique<LibraryD2xx>(QStringLiteral("libthul-no-such-library.so")));
        CombinedD2xx combined(std::move(backEnds));
        tftdichip chip(combined);

        PPDeviceList lista;
        QByteArray serial;
        QCOMPARE(FindPPDevices(chip, lista, serial, clock), 2);
        QCOMPARE(lista[0], QByteArray("PPKH0001"));
        QCOMPARE(lista[1], QByteArray("PPLIB001"));
        QCOMPARE(serial, QByteArray("PPLIB001")); // FTOTHER1 came before it, once

        // Opening goes to the back-end that listed the serial number.
        QVERIFY(chip.openDeviceBySerial("PPLIB001"));
        int n = 0;
        QVERIFY(chip.write("xyz", 3, n));
        QVERIFY(chip.getReceiveQueueStatus(n));
        QCOMPARE(n, 3); // the library device's loop
        QVERIFY(!simulated->callLog().contains(QStringLiteral("FT_Write 78 79 7a")));
        chip.closeDevice();

        simulated->clearCallLog();
        QVERIFY(chip.openDeviceBySerial("FTOTHER1"));
        QVERIFY(simulated->callLog().contains(QStringLiteral("FT_OpenEx FTOTHER1 1")));
        chip.closeDevice();
        QVERIFY(!chip.openDeviceBySerial("PPNOWHERE"));
    }
};

QTEST_GUILESS_MAIN(TstLibraryD2xx)
#include "tst_libraryd2xx.moc"
