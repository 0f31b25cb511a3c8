#pragma once

// The USB serial channel to the logger: a thin wrapper over the D2XX operations. Failures of the
// driver come back only as false results; misuse of the channel (opening twice, closing while
// closed, a value outside an enumeration) raises FtdiError.

#include "common/ThulError.h"
#include "device/D2xx.h"
#include "device/FTDItypes.h"

#include <QByteArray>

class FtdiError : public ThulError {
public:
    using ThulError::ThulError;
};

class tftdichip {
public:
    // The channel uses api for every call; api must outlive the channel.
    explicit tftdichip(D2xx& api);
    // Does no D2XX call: the owner closes the channel before letting it go.
    ~tftdichip() = default;
    tftdichip(const tftdichip&) = delete;
    tftdichip& operator=(const tftdichip&) = delete;

    FT_HANDLE fhandle = 0;
    bool fconnected = false;

    // The D2XX table behind the channel, for calls made directly on fhandle
    // (FT_SetUSBParameters).
    D2xx& api() const { return m_api; }

    bool createDeviceInfoList(quint32& devicecount, pftdiDeviceList& devicelist);
    static void destroyDeviceInfoList(pftdiDeviceList& devicelist);

    bool openDeviceBySerial(const QByteArray& deviceSerial);
    void closeDevice();
    bool resetDevice();
    bool setBaudRate(fBaudRate baudrate);
    bool setDataCharacteristics(fWordLength wordLength, fStopBits stopBits, fParity parity);
    bool setFlowControl(fFlowControl flowcontrol, quint8 xonChar, quint8 xoffChar);
    bool setLatencyTimer(quint8 millisecs);
    bool setTimeouts(quint32 readTimeout, quint32 writeTimeout);
    bool write(const char* buffer, int bytesToWrite, int& bytesWritten);
    bool read(char* buffer, int bytesToRead, int& bytesRead);
    bool getReceiveQueueStatus(int& bytesWaiting);
    bool purgeQueue(fQueue queue);

private:
    D2xx& m_api;
};
