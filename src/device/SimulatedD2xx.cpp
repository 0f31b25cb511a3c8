/*
 * Simulates the D2XX driver over in-process devices owned by m_devices. Each device is held by a
 * unique_ptr, so the Device pointers in the snapshot and in open ports stay valid as devices are
 * added. createDeviceInfoList fills a snapshot of the present devices, which getDeviceInfoList
 * then copies out. openEx marks a device open and maps a new handle to a Port holding its line
 * settings. Most per-handle calls check the port through livePort. write passes bytes to the
 * logger together with whether the line settings match, and read polls the logger, advancing the
 * clock 1 ms at a time until it has enough bytes or times out.
 */
#include "device/SimulatedD2xx.h"

#include <cstring>

SimulatedD2xx::SimulatedD2xx(Clock& clock)
    : m_clock(clock)
{
}

SimulatedD2xx::~SimulatedD2xx() = default;

std::unique_ptr<SimulatedD2xx> SimulatedD2xx::createDemo(Clock& clock)
{
    auto d2xx = std::make_unique<SimulatedD2xx>(clock);
    d2xx->addDevice(kDemoSerial, LoggerModel::demo());
    return d2xx;
}

// Serials are not checked for duplicates. With duplicates, logger returns the first match and
// unplug marks every one. The returned logger stays owned by the device.
SimulatedLogger* SimulatedD2xx::addDevice(
    const QByteArray& usbSerial, std::optional<LoggerModel> model, qint64 attachedAtMs)
{
    auto device = std::make_unique<Device>();
    device->serial = usbSerial;
    device->attachedAtMs = attachedAtMs;
    if (model)
        device->logger = std::make_unique<SimulatedLogger>(std::move(*model));
    SimulatedLogger* logger = device->logger.get();
    m_devices.push_back(std::move(device));
    return logger;
}

SimulatedLogger* SimulatedD2xx::logger(const QByteArray& usbSerial)
{
    for (const auto& d : m_devices)
        if (d->serial == usbSerial)
            return d->logger.get();
    return nullptr;
}

void SimulatedD2xx::unplug(const QByteArray& usbSerial)
{
    for (const auto& d : m_devices)
        if (d->serial == usbSerial)
            d->unplugged = true;
}

void SimulatedD2xx::setListFailure(FT_STATUS createStatus, FT_STATUS getStatus)
{
    m_createFailure = createStatus;
    m_getFailure = getStatus;
}

// A device counts as present when all three hold: it was not unplugged, its attach time has passed
// on the clock, and its logger, if any, does not report itself unplugged at the current
// microsecond time.
bool SimulatedD2xx::present(const Device& d) const
{
    return !d.unplugged && m_clock.nowMs() >= d.attachedAtMs
        && !(d.logger && d.logger->isUnplugged(nowUs()));
}

// Points into m_open, and each caller uses it only within its own call.
SimulatedD2xx::Port* SimulatedD2xx::port(FT_HANDLE handle)
{
    auto it = m_open.find(handle);
    return it == m_open.end() ? nullptr : &it.value();
}

// An unknown handle gives FT_INVALID_HANDLE, and a handle whose device has gone gives FT_IO_ERROR.
SimulatedD2xx::Port* SimulatedD2xx::livePort(FT_HANDLE handle, FT_STATUS& status)
{
    Port* p = port(handle);
    if (!p) {
        status = FT_INVALID_HANDLE;
        return nullptr;
    }
    if (!present(*p->device)) {
        status = FT_IO_ERROR;
        return nullptr;
    }
    status = FT_OK;
    return p;
}

FT_STATUS SimulatedD2xx::createDeviceInfoList(quint32* numDevs)
{
    // The query time is recorded even when the call then fails. A failing call leaves the previous
    // snapshot in place for getDeviceInfoList.
    m_listQueryTimes.append(m_clock.nowMs());
    log(QStringLiteral("FT_CreateDeviceInfoList"));
    if (!numDevs)
        return FT_INVALID_PARAMETER;
    if (m_createFailure != FT_OK)
        return m_createFailure;
    m_snapshot.clear();
    for (const auto& d : m_devices)
        if (present(*d))
            m_snapshot.push_back(d.get());
    *numDevs = quint32(m_snapshot.size());
    return FT_OK;
}

FT_STATUS SimulatedD2xx::getDeviceInfoList(ftdiDeviceNode* list, quint32* numDevs)
{
    log(QStringLiteral("FT_GetDeviceInfoList"));
    if (!list || !numDevs)
        return FT_INVALID_PARAMETER;
    if (m_getFailure != FT_OK)
        return m_getFailure;
    // Writes at most the caller's capacity and reports how many were written. For example, a
    // capacity of 1 with 3 devices in the snapshot writes one node and sets numDevs to 1.
    const quint32 count = qMin(*numDevs, quint32(m_snapshot.size()));
    for (quint32 i = 0; i < count; ++i) {
        const Device& d = *m_snapshot[i];
        ftdiDeviceNode& node = list[i];
        std::memset(&node, 0, sizeof node);
        node.flags = d.open ? FT_FLAGS_OPENED : 0;
        node.deviceType = FT_DEVICE_232R;
        node.id = 0x04036001;
        // Each node gets a location id taken from its snapshot position: 0x1000, 0x1001, and so
        // on.
        node.locid = 0x1000 + i;
        ftdi::setNodeText(node.serialNumber, sizeof node.serialNumber, d.serial);
        ftdi::setNodeText(node.description, sizeof node.description, "FT232R USB UART");
    }
    *numDevs = count;
    return FT_OK;
}

FT_STATUS SimulatedD2xx::openEx(const char* arg, quint32 flags, FT_HANDLE* handle)
{
    log(QStringLiteral("FT_OpenEx %1 %2").arg(QString::fromLatin1(arg ? arg : "")).arg(flags));
    if (!arg || !handle || flags != FT_OPEN_BY_SERIAL_NUMBER)
        return FT_INVALID_PARAMETER;
    for (const auto& d : m_devices) {
        if (d->serial != arg || !present(*d))
            continue;
        // Only the first present device with a matching serial is tried; a second device with the
        // same serial is never opened instead.
        if (d->open)
            return FT_DEVICE_NOT_OPENED; // one owner at a time, as with the real driver
        d->open = true;
        Port p;
        p.device = d.get();
        *handle = m_nextHandle++;
        m_open.insert(*handle, p);
        return FT_OK;
    }
    return FT_DEVICE_NOT_FOUND;
}

FT_STATUS SimulatedD2xx::close(FT_HANDLE handle)
{
    log(QStringLiteral("FT_Close"));
    // Uses port rather than livePort, so the handle of an unplugged device can still be closed and
    // its device freed.
    Port* p = port(handle);
    if (!p)
        return FT_INVALID_HANDLE;
    p->device->open = false;
    m_open.remove(handle);
    return FT_OK;
}

FT_STATUS SimulatedD2xx::resetDevice(FT_HANDLE handle)
{
    log(QStringLiteral("FT_ResetDevice"));
    FT_STATUS status;
    Port* p = livePort(handle, status);
    if (p && p->device->logger)
        p->device->logger->reset();
    return status;
}

FT_STATUS SimulatedD2xx::setBaudRate(FT_HANDLE handle, quint32 baudRate)
{
    log(QStringLiteral("FT_SetBaudRate %1").arg(baudRate));
    FT_STATUS status;
    Port* p = livePort(handle, status);
    if (!p)
        return status;
    // Rates outside 183 to 3000000 are refused, and the previous rate is kept.
    if (baudRate < 183 || baudRate > 3000000)
        return FT_INVALID_BAUD_RATE;
    p->baudRate = baudRate;
    return FT_OK;
}

FT_STATUS SimulatedD2xx::setDataCharacteristics(
    FT_HANDLE handle, quint8 wordLength, quint8 stopBits, quint8 parity)
{
    log(QStringLiteral("FT_SetDataCharacteristics %1 %2 %3")
            .arg(wordLength)
            .arg(stopBits)
            .arg(parity));
    FT_STATUS status;
    Port* p = livePort(handle, status);
    if (!p)
        return status;
    // Only these word lengths, stop-bit values and parity values up to 4 are stored; anything else
    // leaves the port unchanged.
    if ((wordLength != 7 && wordLength != 8) || (stopBits != 0 && stopBits != 2) || parity > 4)
        return FT_INVALID_PARAMETER;
    p->wordLength = wordLength;
    p->stopBits = stopBits;
    p->parity = parity;
    return FT_OK;
}

FT_STATUS SimulatedD2xx::setFlowControl(
    FT_HANDLE handle, quint16 flowControl, quint8 xon, quint8 xoff)
{
    log(QStringLiteral("FT_SetFlowControl %1 %2 %3").arg(flowControl).arg(xon).arg(xoff));
    FT_STATUS status;
    // Only checks that the handle is live; the settings are logged but not kept. The same holds
    // for the latency timer and the USB parameters below.
    livePort(handle, status);
    return status;
}

FT_STATUS SimulatedD2xx::setLatencyTimer(FT_HANDLE handle, quint8 millisecs)
{
    log(QStringLiteral("FT_SetLatencyTimer %1").arg(millisecs));
    FT_STATUS status;
    livePort(handle, status);
    return status;
}

FT_STATUS SimulatedD2xx::setTimeouts(FT_HANDLE handle, quint32 readTimeout, quint32 writeTimeout)
{
    log(QStringLiteral("FT_SetTimeouts %1 %2").arg(readTimeout).arg(writeTimeout));
    FT_STATUS status;
    Port* p = livePort(handle, status);
    // Only the read timeout affects the simulation.
    if (p)
        p->readTimeoutMs = readTimeout;
    return status;
}

FT_STATUS SimulatedD2xx::setUSBParameters(
    FT_HANDLE handle, quint32 inTransferSize, quint32 outTransferSize)
{
    log(QStringLiteral("FT_SetUSBParameters %1 %2").arg(inTransferSize).arg(outTransferSize));
    FT_STATUS status;
    livePort(handle, status);
    return status;
}

FT_STATUS SimulatedD2xx::write(
    FT_HANDLE handle, const void* buffer, quint32 bytesToWrite, quint32* bytesWritten)
{
    // Logs before validating, so even refused writes show their bytes. A null buffer logs as
    // empty.
    log(QStringLiteral("FT_Write %1")
            .arg(QString::fromLatin1(
                QByteArray(static_cast<const char*>(buffer), buffer ? qsizetype(bytesToWrite) : 0)
                    .toHex(' '))));
    // Set to zero first, so every failure reports that nothing was written.
    if (bytesWritten)
        *bytesWritten = 0;
    FT_STATUS status;
    Port* p = livePort(handle, status);
    if (!p)
        return status;
    if ((!buffer && bytesToWrite > 0) || !bytesWritten)
        return FT_INVALID_PARAMETER;
    if (p->device->logger) {
        // Stop bits are not part of the match; only the rate, an 8-bit word and no parity decide
        // it.
        const bool lineMatches = p->baudRate == SimulatedLogger::kLineBitsPerSecond
            && p->wordLength == 8 && p->parity == 0;
        p->device->logger->receive(
            QByteArrayView(static_cast<const char*>(buffer), bytesToWrite), nowUs(), lineMatches);
    }
    *bytesWritten = bytesToWrite;
    return FT_OK;
}

FT_STATUS SimulatedD2xx::read(
    FT_HANDLE handle, void* buffer, quint32 bytesToRead, quint32* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    // Bytes that reached the host before the device went away can still be read; the call
    // then reports the I/O error.
    FT_STATUS status = FT_OK;
    // Uses port rather than livePort, so bytes that arrived before an unplug can still be drained
    // in the loop below.
    Port* p = port(handle);
    if (!p) {
        log(QStringLiteral("FT_Read %1 -> 0").arg(bytesToRead));
        return FT_INVALID_HANDLE;
    }
    if ((!buffer && bytesToRead > 0) || !bytesRead)
        return FT_INVALID_PARAMETER;
    SimulatedLogger* logger = p->device->logger.get();
    char* out = static_cast<char*>(buffer);
    quint32 got = 0;
    const qint64 start = m_clock.nowMs();
    // A zero read timeout makes a single pass. With a 100 ms timeout and a logger that has 4 of 10
    // requested bytes, the loop sleeps 1 ms at a time until 100 ms have passed, then returns FT_OK
    // with 4.
    for (;;) {
        if (logger) {
            const QByteArray chunk
                = logger->take(int(qMin<quint32>(bytesToRead - got, INT_MAX)), nowUs());
            std::memcpy(out + got, chunk.constData(), std::size_t(chunk.size()));
            got += quint32(chunk.size());
        }
        if (!present(*p->device)) {
            status = FT_IO_ERROR;
            break;
        }
        if (got >= bytesToRead || m_clock.nowMs() - start >= qint64(p->readTimeoutMs))
            break;
        m_clock.sleepMs(1);
    }
    *bytesRead = got;
    log(QStringLiteral("FT_Read %1 -> %2").arg(bytesToRead).arg(got));
    return status;
}

FT_STATUS SimulatedD2xx::getQueueStatus(FT_HANDLE handle, quint32* bytesWaiting)
{
    FT_STATUS status;
    Port* p = livePort(handle, status);
    quint32 waiting = 0;
    if (p && bytesWaiting && p->device->logger)
        waiting = quint32(p->device->logger->available(nowUs()));
    if (p && bytesWaiting)
        *bytesWaiting = waiting;
    log(QStringLiteral("FT_GetQueueStatus %1").arg(waiting));
    // A live port with a null output pointer gives FT_INVALID_PARAMETER; otherwise the handle
    // status is returned. The logged count is 0 whenever nothing was written out.
    return p && !bytesWaiting ? FT_INVALID_PARAMETER : status;
}

FT_STATUS SimulatedD2xx::purge(FT_HANDLE handle, quint32 mask)
{
    log(QStringLiteral("FT_Purge %1").arg(mask));
    FT_STATUS status;
    Port* p = livePort(handle, status);
    if (!p)
        return status;
    // Masks 1 to 3 are accepted, but only the receive bit has an effect, discarding what has
    // arrived from the logger.
    if (mask == 0 || mask > 3)
        return FT_INVALID_PARAMETER;
    if ((mask & FT_PURGE_RX) && p->device->logger)
        p->device->logger->discardArrived(nowUs());
    return FT_OK;
}
