#pragma once

// Several D2XX back-ends behind one device list. Devices are listed back-end by back-end in the
// order given; a serial number that an earlier back-end already listed is left out (with both
// the kernel driver and FTDI's library present, the same chip shows up twice, and only the
// back-end that holds it can open it). Opening goes to the back-end that listed the serial
// number.

#include "device/D2xx.h"

#include <QHash>
#include <memory>
#include <vector>

class CombinedD2xx final : public D2xx {
public:
    explicit CombinedD2xx(std::vector<std::unique_ptr<D2xx>> backEnds);
    ~CombinedD2xx() override;

    FT_STATUS createDeviceInfoList(quint32* numDevs) override;
    FT_STATUS getDeviceInfoList(ftdiDeviceNode* list, quint32* numDevs) override;
    FT_STATUS openEx(const char* arg, quint32 flags, FT_HANDLE* handle) override;
    FT_STATUS close(FT_HANDLE handle) override;
    FT_STATUS resetDevice(FT_HANDLE handle) override;
    FT_STATUS setBaudRate(FT_HANDLE handle, quint32 baudRate) override;
    FT_STATUS setDataCharacteristics(
        FT_HANDLE handle, quint8 wordLength, quint8 stopBits, quint8 parity) override;
    FT_STATUS setFlowControl(
        FT_HANDLE handle, quint16 flowControl, quint8 xon, quint8 xoff) override;
    FT_STATUS setLatencyTimer(FT_HANDLE handle, quint8 millisecs) override;
    FT_STATUS setTimeouts(FT_HANDLE handle, quint32 readTimeout, quint32 writeTimeout) override;
    FT_STATUS setUSBParameters(
        FT_HANDLE handle, quint32 inTransferSize, quint32 outTransferSize) override;
    FT_STATUS write(
        FT_HANDLE handle, const void* buffer, quint32 bytesToWrite, quint32* bytesWritten) override;
    FT_STATUS read(
        FT_HANDLE handle, void* buffer, quint32 bytesToRead, quint32* bytesRead) override;
    FT_STATUS getQueueStatus(FT_HANDLE handle, quint32* bytesWaiting) override;
    FT_STATUS purge(FT_HANDLE handle, quint32 mask) override;
    OpenFailure lastOpenFailure() const override { return m_openFailure; }

private:
    struct Route {
        D2xx* backEnd = nullptr;
        FT_HANDLE handle = 0;
    };
    struct Listed {
        int backEnd;
        ftdiDeviceNode node;
    };
    const Route* route(FT_HANDLE handle) const;
    FT_STATUS refreshSnapshot();

    std::vector<std::unique_ptr<D2xx>> m_backEnds;
    std::vector<Listed> m_snapshot;
    QHash<FT_HANDLE, Route> m_routes;
    FT_HANDLE m_nextHandle = 1;
    OpenFailure m_openFailure;
};

// The back-ends of a normal run: the kernel's tty driver, and FTDI's library when it can be
// loaded. THUL_SYSFS_ROOT and THUL_DEV_ROOT, when set, replace /sys and /dev for the tty driver.
std::unique_ptr<D2xx> createSystemD2xx();
