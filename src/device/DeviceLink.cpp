#include "device/DeviceLink.h"

#include <vector>

bool isPPSerial(const QByteArray& serial) { return serial.size() > 4 && serial.startsWith("PP"); }

namespace {

// One scan of a fresh device list. Messages are processed once per node: after taking the
// serial number on the first pass, before it on the retry.
void scanPass(tftdichip& FtdiRS, PPDeviceList& ListaPPDev, QByteArray& USBPortSerial,
    const std::function<void()>& processMessages, bool retry, int& found,
    pftdiDeviceList& devicelist)
{
    quint32 count = 0;
    tftdichip::destroyDeviceInfoList(devicelist);
    if (!FtdiRS.createDeviceInfoList(count, devicelist) || !devicelist)
        return; // a failed query is a pass that finds nothing
    for (quint32 i = 0; i < count; ++i) {
        if (retry && processMessages)
            processMessages();
        USBPortSerial = ftdi::nodeSerial(devicelist[i]);
        if (!retry && processMessages)
            processMessages();
        if (isPPSerial(USBPortSerial) && found < kMaxPPDevices)
            ListaPPDev[std::size_t(found++)] = USBPortSerial;
    }
}

}

int FindPPDevices(tftdichip& FtdiRS, PPDeviceList& ListaPPDev, QByteArray& USBPortSerial,
    Clock& clock, const std::function<void()>& processMessages)
{
    int found = 0;
    pftdiDeviceList devicelist = nullptr;
    scanPass(FtdiRS, ListaPPDev, USBPortSerial, processMessages, false, found, devicelist);
    if (found == 0) {
        clock.sleepMs(linktiming::kDiscoveryRetryMs);
        scanPass(FtdiRS, ListaPPDev, USBPortSerial, processMessages, true, found, devicelist);
    }
    tftdichip::destroyDeviceInfoList(devicelist);
    if (FtdiRS.fconnected)
        FtdiRS.closeDevice();
    return found;
}

QByteArray SendCommand(
    tftdichip& FtdiRS, const QByteArray& command, int expectedLength, Clock& clock)
{
    return FinishCommand(FtdiRS, StartCommand(FtdiRS, command, expectedLength, clock), clock);
}

PendingCommand StartCommand(
    tftdichip& FtdiRS, const QByteArray& command, int expectedLength, Clock& clock)
{
    FtdiRS.purgeQueue(fReceiveQueue);
    int written = 0;
    FtdiRS.write(command.constData(), int(command.size()), written);
    return { qMax(expectedLength, 0), clock.nowMs() };
}

QByteArray FinishCommand(tftdichip& FtdiRS, const PendingCommand& pending, Clock& clock)
{
    const int expectedLength = pending.expectedLength;
    qint64 t0 = pending.sentAtMs;
    int previous = 0;
    int q = 0;
    for (;;) {
        int waiting = 0;
        if (!FtdiRS.getReceiveQueueStatus(waiting)) {
            // The device is gone (cable pulled) or was never open: no more bytes will come,
            // so waiting out the full second would only block the window.
            break;
        }
        q = waiting;
        clock.sleepMs(linktiming::kPollIntervalMs);
        if (q > previous)
            t0 = clock.nowMs();
        previous = q;
        if (expectedLength != 0 && q >= expectedLength)
            break;
        const qint64 elapsed = clock.nowMs() - t0;
        if (elapsed > linktiming::kQuietMs && q >= 1)
            break;
        if (elapsed > linktiming::kNoAnswerMs)
            break;
    }

    clock.sleepMs(linktiming::kBeforeReadMs);
    const int n = expectedLength != 0 ? expectedLength : q;
    std::vector<char> buffer(std::size_t(qMax(n, 0)) + linktiming::kReadExtra);
    int got = 0;
    FtdiRS.read(buffer.data(), int(buffer.size()), got);
    return QByteArray(buffer.data(), qMin(got, q));
}
