// A full logger, 64 objects with 32,000 readings in all, imported into a fresh database: once paced
// at the line rate against the real clock, to compare with the least time the link allows, and
// once with the pacing off, to see how fast the database stores readings.
#include "device/DeviceProtocol.h"
#include "device/LoggerImport.h"
#include "device/SimulatedD2xx.h"
#include "store/ProcedureImportStore.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

class SilentView : public ImportView {
public:
    void setLabelVisible(ImportLabel, bool) override { }
    void setBar(int) override { }
    void showProgress() override { }
    void hideProgress() override { }
    void processMessages() override { QCoreApplication::processEvents(); }
    void setBusy(bool) override { }
    void setIdentity(const QString&, const QString&, const QString&) override { }
    void showResult(const QString&) override { }
    void refreshLists() override { }
};

LoggerModel fullLogger(int objects, int readingsPerObject)
{
    LoggerModel m;
    m.identity = LoggerModel::makeIdentity("000064", "2.14");
    QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    for (int o = 0; o < objects; ++o) {
        SimObject obj;
        obj.number = quint8(o + 1);
        obj.name = QByteArray("Probe ") + QByteArray::number(o + 1);
        for (int r = 0; r < readingsPerObject; ++r) {
            QDateTime t = start.addSecs(600LL * r);
            obj.measurements << SimMeasurement { quint32(r), protocol::encodeDateWord(t.date()),
                protocol::encodeTimeWord(t.time()), qint16(40 + r % 200) };
        }
        m.objects << obj;
    }
    return m;
}

struct Result {
    int read = 0;
    double seconds = 0;
};

Result run(Clock& clock, const LoggerModel& model)
{
    TestDatabase file;
    MeasurementStore store(QStringLiteral("bench"));
    store.openDatabase(file.path());
    SimulatedD2xx usb(clock);
    usb.addDevice("PPKH0064", model);
    tftdichip ftdi(usb);
    SilentView view;
    ProcedureImportStore importStore(store);
    QByteArray serial, firmware;
    bool shown = false;
    PPDeviceList list;
    LoggerImport import(
        ftdi, clock, view, importStore, { serial, shown, firmware, list },
        [](int) { return QString(); }, [] { return 0; });
    QElapsedTimer wall;
    wall.start();
    Result r;
    r.read = import.ButtonConnectClick();
    r.seconds = wall.nsecsElapsed() / 1e9;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int objects = 64;
    const int perObject = 32000 / objects;
    LoggerModel model = fullLogger(objects, perObject);

    // What the link itself needs: every byte at 10 bits and 115200 bit/s, the settling pause, 10 ms
    // before each read, and 0.1 s of quiet after each reply whose length is not known beforehand.
    const qint64 bytes = 17 + (objects * 25 + 1) + objects * (perObject * 9 + 1);
    const int unknownLengthReplies = 1 + objects;
    const double linkBound = bytes * 10.0 / 115200.0 + 0.100 + (1 + unknownLengthReplies) * 0.010
        + unknownLengthReplies * 0.100;

    MonotonicClock realTime;
    Result paced = run(realTime, model);
    ManualClock noPacing;
    Result unpaced = run(noPacing, model);

    printf("objects, readings:                 %d, %d\n", objects, objects * perObject);
    printf("readings stored (paced run):       %d\n", paced.read);
    printf("import wall time, paced:           %.2f s\n", paced.seconds);
    printf("link-bound minimum:                %.2f s (%lld bytes)\n", linkBound, bytes);
    printf("ratio:                             %.3f\n", paced.seconds / linkBound);
    printf("store rate, pacing off:            %.0f readings/s (%.2f s for %d)\n",
        unpaced.read / unpaced.seconds, unpaced.seconds, unpaced.read);
    return 0;
}
