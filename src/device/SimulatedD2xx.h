#pragma once

// A D2XX back-end with FTDI devices that exist only in this process. A device may carry a
// SimulatedLogger (it then answers the logger's commands at the line rate) or nothing (some
// other FTDI gadget that stays silent). Time comes from the clock given to the constructor; a
// read that waits lets that clock run. Every call is logged, so tests can check what the
// channel sent.

#include "device/Clock.h"
#include "device/D2xx.h"
#include "device/SimulatedLogger.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <memory>
#include <optional>

class SimulatedD2xx final : public D2xx {
public:
    explicit SimulatedD2xx(Clock& clock);
    ~SimulatedD2xx() override;

    // The demo set-up: one logger with USB serial number "PPKH0001" and LoggerModel::demo().
    static std::unique_ptr<SimulatedD2xx> createDemo(Clock& clock);
    static constexpr char kDemoSerial[] = "PPKH0001";

    // Adds a device that appears in the list from attachedAtMs on (clock time). Returns its
    // logger, or null for a device without one.
    SimulatedLogger* addDevice(const QByteArray& usbSerial,
        std::optional<LoggerModel> model = std::nullopt, qint64 attachedAtMs = 0);
    SimulatedLogger* logger(const QByteArray& usbSerial);
    // Pulls the device out: it leaves the list and every call on an open handle fails.
    void unplug(const QByteArray& usbSerial);

    // Makes the next list queries fail with the given status (FT_OK for normal behaviour).
    void setListFailure(FT_STATUS createStatus, FT_STATUS getStatus);

    // Clock time of every FT_CreateDeviceInfoList call.
    const QList<qint64>& listQueryTimes() const { return m_listQueryTimes; }
    // Calls in order, e.g. "FT_SetBaudRate 115200", "FT_Purge 1", "FT_GetQueueStatus 17".
    const QStringList& callLog() const { return m_log; }
    void clearCallLog() { m_log.clear(); }
    int openHandleCount() const { return int(m_open.size()); }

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

private:
    struct Device {
        QByteArray serial;
        std::unique_ptr<SimulatedLogger> logger;
        qint64 attachedAtMs = 0;
        bool unplugged = false;
        bool open = false;
    };
    struct Port {
        Device* device = nullptr;
        quint32 baudRate = 9600;
        quint8 wordLength = 8;
        quint8 stopBits = 0;
        quint8 parity = 0;
        quint32 readTimeoutMs = 0;
    };

    qint64 nowUs() const { return m_clock.nowMs() * 1000; }
    bool present(const Device& d) const;
    Port* port(FT_HANDLE handle);
    // The port of a handle whose device is still there; status says why not otherwise.
    Port* livePort(FT_HANDLE handle, FT_STATUS& status);
    void log(const QString& entry) { m_log.append(entry); }

    Clock& m_clock;
    std::vector<std::unique_ptr<Device>> m_devices;
    std::vector<Device*> m_snapshot;
    QHash<FT_HANDLE, Port> m_open;
    FT_HANDLE m_nextHandle = 1;
    FT_STATUS m_createFailure = FT_OK;
    FT_STATUS m_getFailure = FT_OK;
    QList<qint64> m_listQueryTimes;
    QStringList m_log;
};
