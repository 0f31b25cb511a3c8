// A full logger, 64 objects with 32,000 readings in all, imported into a fresh database: through
// the tty back-end from a logger on a pseudo-terminal answering at the line rate (11,520 bytes/s),
// and through the simulated back-end paced against the real clock, each compared with the least
// time the link allows; then once with the pacing off, to see how fast the database stores
// readings: in the embedded file, and over a private Firebird server on the loopback port when
// the server is installed (it must keep at least half the embedded rate).
#include "device/DeviceProtocol.h"
#include "device/LoggerImport.h"
#include "device/SimulatedD2xx.h"
#include "device/TtyD2xx.h"
#include "store/ProcedureImportStore.h"
#include "support/PtyLogger.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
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

Result run(Clock& clock, D2xx& usb)
{
    TestDatabase file;
    MeasurementStore store(QStringLiteral("bench"));
    store.openDatabase(file.path());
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

    // What the link itself needs: every byte at 10 bits and 115200 bit/s, the settling pause, and
    // the exchange's own fixed waits: 10 ms before each read, the read's 5 ms timeout (it asks
    // for 5 bytes more than are waiting), and after each reply whose length is not known
    // beforehand the quiet period, which the 5 ms polls see end at 105 ms at the earliest.
    // The older, looser figure leaves out the read timeout and the last poll.
    const qint64 bytes = 17 + (objects * 25 + 1) + objects * (perObject * 9 + 1);
    const int unknownLengthReplies = 1 + objects;
    const int exchanges = 1 + unknownLengthReplies;
    const double lineTime = bytes * 10.0 / 115200.0 + 0.100;
    const double linkBound = lineTime + exchanges * (0.010 + 0.005) + unknownLengthReplies * 0.105;
    const double looseBound = lineTime + exchanges * 0.010 + unknownLengthReplies * 0.100;

    // --store: only the store rates, without the minute the link-paced runs take.
    const bool storeOnly = app.arguments().contains(QStringLiteral("--store"));
    printf("objects, readings:                 %d, %d\n", objects, objects * perObject);
    if (!storeOnly) {
        MonotonicClock realTime;
        PtyLogger pty(model, "PPKH0064");
        if (!pty.isValid()) {
            fprintf(stderr, "no pseudo-terminal\n");
            return 1;
        }
        pty.start();
        TtyD2xx tty(pty.sysfsRoot(), pty.devRoot());
        Result overTty = run(realTime, tty);
        pty.stop();

        SimulatedD2xx simulated(realTime);
        simulated.addDevice("PPKH0064", model);
        Result paced = run(realTime, simulated);
        printf("link-bound minimum:                %.2f s (%lld bytes at 11,520 bytes/s; %.2f s "
               "without the read timeouts and last polls)\n",
            linkBound, bytes, looseBound);
        printf("tty back-end, pseudo-terminal:     %.2f s, ratio %.3f (%.3f), %d readings stored\n",
            overTty.seconds, overTty.seconds / linkBound, overTty.seconds / looseBound,
            overTty.read);
        printf("simulated back-end, real clock:    %.2f s, ratio %.3f (%.3f), %d readings stored\n",
            paced.seconds, paced.seconds / linkBound, paced.seconds / looseBound, paced.read);
    }
    ManualClock noPacing;
    SimulatedD2xx instant(noPacing);
    instant.addDevice("PPKH0064", model);
    Result unpaced = run(noPacing, instant);

    printf("store rate, pacing off:            %.0f readings/s (%.2f s for %d)\n",
        unpaced.read / unpaced.seconds, unpaced.seconds, unpaced.read);

    const QString script = QStringLiteral(THUL_PRIVATE_SERVER);
    if (!QFileInfo::exists(QStringLiteral("/usr/sbin/firebird"))) {
        printf("store rate over a server:          skipped (firebird3.0-server not installed)\n");
        return 0;
    }
    QTemporaryDir serverDir;
    QProcess start;
    start.start(script, { QStringLiteral("start"), serverDir.path() });
    if (!start.waitForFinished(120000) || start.exitCode() != 0) {
        fprintf(stderr, "the private server did not start\n");
        return 1;
    }
    qputenv("THUL_TEST_SERVER_DIR", serverDir.path().toLocal8Bit());
    ManualClock serverClock;
    SimulatedD2xx overServer(serverClock);
    overServer.addDevice("PPKH0064", model);
    Result server = run(serverClock, overServer);
    qunsetenv("THUL_TEST_SERVER_DIR");
    // The embedded rate once more right after, so that both figures share the machine's load.
    ManualClock again;
    SimulatedD2xx embeddedAgain(again);
    embeddedAgain.addDevice("PPKH0064", model);
    Result embedded = run(again, embeddedAgain);
    QProcess::execute(script, { QStringLiteral("stop"), serverDir.path() });
    const double serverRate = server.read / server.seconds;
    const double embeddedRate = embedded.read / embedded.seconds;
    printf("store rate over a local server:    %.0f readings/s (%.2f s for %d); embedded %.0f "
           "readings/s; ratio %.2f (must be at least 0.50)\n",
        serverRate, server.seconds, server.read, embeddedRate, serverRate / embeddedRate);
    return 0;
}
