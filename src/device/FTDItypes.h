#pragma once

// Enumerations and record types of the USB serial channel, with the D2XX value each member
// stands for. The members keep the channel's historical names; the numeric codes (0, 1, ...) are
// what range checks in tftdichip look at, so the underlying type is fixed.

#include <QtGlobal>

enum fBaudRate : int {
    fBaud300,
    fBaud600,
    fBaud1200,
    fBaud2400,
    fBaud4800,
    fBaud9600,
    fBaud14400,
    fBaud19200,
    fBaud38400,
    fBaud57600,
    fBaud115200,
    fBaud230400,
    fBaud460800,
    fBaud921600
};

enum fWordLength : int { fBits8, fBits7 };

enum fStopBits : int { fStopBits1, fStopBits2 };

enum fParity : int { fParityNone, fParityOdd, fParityEven, fParityMark, fParitySpace };

enum fFlowControl : int { fFlowNone, fFlowRTSCTS, fFlowDTRDSR, fFlowXONXOFF };

enum fQueue : int { fSendQueue, fReceiveQueue, fAll };

// One entry of the device-information list. Same fields as the D2XX list node; the handle is
// the channel's own 32-bit handle value (0 when the device is not open here), which makes the
// node 100 bytes on every platform.
struct ftdiDeviceNode {
    quint32 flags;
    quint32 deviceType;
    quint32 id;
    quint32 locid;
    char serialNumber[16];
    char description[64];
    quint32 ftHandle;
};
static_assert(sizeof(ftdiDeviceNode) == 100);

using ftdiDeviceList = ftdiDeviceNode[];
using pftdiDeviceList = ftdiDeviceNode*;

// Node flags as D2XX reports them.
inline constexpr quint32 FT_FLAGS_OPENED = 1;
inline constexpr quint32 FT_FLAGS_HISPEED = 2;

// D2XX device types (deviceType of a node).
enum : quint32 {
    FT_DEVICE_BM = 0,
    FT_DEVICE_AM = 1,
    FT_DEVICE_100AX = 2,
    FT_DEVICE_UNKNOWN = 3,
    FT_DEVICE_2232C = 4,
    FT_DEVICE_232R = 5,
    FT_DEVICE_2232H = 6,
    FT_DEVICE_4232H = 7,
    FT_DEVICE_232H = 8,
    FT_DEVICE_X_SERIES = 9
};

// The values D2XX expects for each member; -1 for a code outside the enumeration.
namespace ftdi {
qint64 baudRateValue(int code);
int wordLengthValue(int code);
int stopBitsValue(int code);
int parityValue(int code);
int flowControlValue(int code);
int purgeMask(int code);

// The serial number of a node: the text before the first zero byte, never past the field.
QByteArray nodeSerial(const ftdiDeviceNode& node);
// Copies text into a fixed field, cut to leave room for the terminating zero byte.
void setNodeText(char* field, int fieldSize, const QByteArray& text);
}
