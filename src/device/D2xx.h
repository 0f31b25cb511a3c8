#pragma once

// The D2XX operations the channel needs, as one table that each back-end fills: the kernel tty
// driver (TtyD2xx), FTDI's own library when installed (LibraryD2xx) and an in-process logger
// (SimulatedD2xx). CombinedD2xx puts several back-ends behind one list.
//
// Semantics follow FTDI's published D2XX API. Handles are small numbers chosen by the back-end;
// 0 is never a valid handle.

#include "device/FTDItypes.h"

#include <QByteArray>
#include <QString>

using FT_STATUS = quint32;
using FT_HANDLE = quint32;

enum : FT_STATUS {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_INVALID_BAUD_RATE = 7,
    FT_INVALID_ARGS = 16,
    FT_NOT_SUPPORTED = 17,
    FT_OTHER_ERROR = 18
};

inline constexpr quint32 FT_OPEN_BY_SERIAL_NUMBER = 1;

inline constexpr quint32 FT_PURGE_RX = 1;
inline constexpr quint32 FT_PURGE_TX = 2;

inline constexpr quint16 FT_FLOW_NONE = 0x0000;
inline constexpr quint16 FT_FLOW_RTS_CTS = 0x0100;
inline constexpr quint16 FT_FLOW_DTR_DSR = 0x0200;
inline constexpr quint16 FT_FLOW_XON_XOFF = 0x0400;

// Why an open failed although the device is there: FT_STATUS has no word for "not allowed" or
// "held by another program", and the user needs to know which it was to put it right.
enum class OpenRefusal { None, AccessDenied, InUse };
struct OpenFailure {
    OpenRefusal refusal = OpenRefusal::None;
    QString port; // the device node, e.g. /dev/ttyUSB0
};

class D2xx {
public:
    virtual ~D2xx() = default;

    // Takes a snapshot of the attached devices and returns their number.
    virtual FT_STATUS createDeviceInfoList(quint32* numDevs) = 0;
    // Copies the snapshot into list; *numDevs holds the room in list on entry and the number of
    // nodes written on return.
    virtual FT_STATUS getDeviceInfoList(ftdiDeviceNode* list, quint32* numDevs) = 0;
    // Only FT_OPEN_BY_SERIAL_NUMBER is needed; arg is the NUL-terminated serial number.
    virtual FT_STATUS openEx(const char* arg, quint32 flags, FT_HANDLE* handle) = 0;
    virtual FT_STATUS close(FT_HANDLE handle) = 0;
    virtual FT_STATUS resetDevice(FT_HANDLE handle) = 0;
    virtual FT_STATUS setBaudRate(FT_HANDLE handle, quint32 baudRate) = 0;
    virtual FT_STATUS setDataCharacteristics(
        FT_HANDLE handle, quint8 wordLength, quint8 stopBits, quint8 parity)
        = 0;
    virtual FT_STATUS setFlowControl(FT_HANDLE handle, quint16 flowControl, quint8 xon, quint8 xoff)
        = 0;
    virtual FT_STATUS setLatencyTimer(FT_HANDLE handle, quint8 millisecs) = 0;
    virtual FT_STATUS setTimeouts(FT_HANDLE handle, quint32 readTimeout, quint32 writeTimeout) = 0;
    virtual FT_STATUS setUSBParameters(
        FT_HANDLE handle, quint32 inTransferSize, quint32 outTransferSize)
        = 0;
    virtual FT_STATUS write(
        FT_HANDLE handle, const void* buffer, quint32 bytesToWrite, quint32* bytesWritten)
        = 0;
    // Returns when bytesToRead bytes have arrived or the read timeout has run out. A read
    // timeout of 0 returns at once with what is waiting: a blocked GUI thread is never an option.
    virtual FT_STATUS read(FT_HANDLE handle, void* buffer, quint32 bytesToRead, quint32* bytesRead)
        = 0;
    virtual FT_STATUS getQueueStatus(FT_HANDLE handle, quint32* bytesWaiting) = 0;
    virtual FT_STATUS purge(FT_HANDLE handle, quint32 mask) = 0;

    // Set by every openEx: the refusal behind its failure, None after a success or any other
    // failure. Back-ends that cannot tell never report one.
    virtual OpenFailure lastOpenFailure() const { return {}; }
};
