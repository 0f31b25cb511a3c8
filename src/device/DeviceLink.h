#pragma once

// Finding loggers among the attached FTDI devices and exchanging one command with the open
// logger. Neither looks at the content of a reply; see DeviceProtocol.h for that.
//
// The main window owns the channel, the list and the working serial number, and passes them in
// together with a clock and a hook that lets pending window events run
// (QCoreApplication::processEvents); tests pass a ManualClock and count the hook's calls.

#include "device/Clock.h"
#include "device/FTDIchip.h"

#include <QByteArray>
#include <array>
#include <functional>

inline constexpr int kMaxPPDevices = 100;
using PPDeviceList = std::array<QByteArray, kMaxPPDevices>;

namespace linktiming {
inline constexpr int kDiscoveryRetryMs = 2000;
inline constexpr int kPollIntervalMs = 5;
inline constexpr int kQuietMs = 100;
inline constexpr int kNoAnswerMs = 1000;
inline constexpr int kBeforeReadMs = 10;
inline constexpr int kReadExtra = 5;
}

// True for a serial number of a logger: longer than 4 characters and starting with upper-case
// "PP".
bool isPPSerial(const QByteArray& serial);

// Looks for loggers, twice (2000 ms apart) when the first pass finds none; stores their serial
// numbers in ListaPPDev from the first entry on (entries beyond the count keep their old text;
// matches beyond 100 are neither stored nor counted). USBPortSerial ends holding the last serial
// number scanned. The channel is left closed. Returns the number stored.
int FindPPDevices(tftdichip& FtdiRS, PPDeviceList& ListaPPDev, QByteArray& USBPortSerial,
    Clock& clock, const std::function<void()>& processMessages = {});

// Purges the receive queue, writes command, polls every 5 ms until expectedLength bytes wait
// (0 = no expected length), 0.1 s pass without a new byte after data, or 1.0 s pass without
// any; then reads. The reply holds at most the bytes counted at the last poll.
QByteArray SendCommand(
    tftdichip& FtdiRS, const QByteArray& command, int expectedLength, Clock& clock);

// SendCommand in two halves, so that other work (storing the previous reply) can be done while
// the reply is on its way: the first purges and writes, the second polls and reads. The wait
// for the first byte counts from the write; the quiet period from the last new byte seen.
struct PendingCommand {
    int expectedLength = 0;
    qint64 sentAtMs = 0;
};
PendingCommand StartCommand(
    tftdichip& FtdiRS, const QByteArray& command, int expectedLength, Clock& clock);
QByteArray FinishCommand(tftdichip& FtdiRS, const PendingCommand& pending, Clock& clock);
