#pragma once

// D2XX over the kernel's ftdi_sio driver: FTDI devices and their USB serial numbers are found
// in sysfs, each port is the tty node of the same name (/dev/ttyUSBn), configured with termios.
// Both roots are parameters so that tests can point them at a fake tree and a pseudo-terminal.
// From open to close a reader thread per port drains the kernel's tty buffer into an unbounded
// receive queue (TtyReceiver), as FTDI's own driver does; queue status, read and purge work on
// that queue.

#include "device/D2xx.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class TtyReceiver;

class TtyD2xx final : public D2xx {
public:
    explicit TtyD2xx(
        QString sysfsRoot = QStringLiteral("/sys"), QString devRoot = QStringLiteral("/dev"));
    ~TtyD2xx() override; // closes whatever is still open

    // Upper bound of the wait for bytes still in flight from the chip after a purge.
    static constexpr int kPurgeDrainMs = 10;

    struct PortInfo {
        QString ttyName; // "ttyUSB0"
        QByteArray serial; // USB serial number, with an interface letter on multi-port chips
        QByteArray description; // USB product string
        quint32 id = 0; // vendor << 16 | product
        quint32 locid = 0;
        quint32 deviceType = FT_DEVICE_UNKNOWN;
        bool highSpeed = false;
    };
    // The FTDI ports sysfs shows now, in the order of their tty numbers.
    std::vector<PortInfo> scanPorts() const;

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
    struct Port {
        int fd = -1;
        QString ttyName;
        quint32 readTimeoutMs = 0;
        quint32 writeTimeoutMs = 0;
        std::shared_ptr<TtyReceiver> receiver;
    };
    FT_STATUS refuse(OpenRefusal refusal, const QByteArray& path);
    Port* port(FT_HANDLE handle);
    // Applies change to the port's termios settings; FT_IO_ERROR when the tty refuses.
    template <typename Change> FT_STATUS changeTermios(FT_HANDLE handle, Change change);

    QString m_sysfsRoot;
    QString m_devRoot;
    std::vector<PortInfo> m_snapshot;
    QHash<FT_HANDLE, Port> m_open;
    FT_HANDLE m_nextHandle = 1;
    OpenFailure m_openFailure;
};
