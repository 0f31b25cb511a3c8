/*
 * Puts several D2xx back-ends behind one device list. refreshSnapshot asks each back-end in turn
 * and keeps one combined snapshot in which a serial number appears only once. openEx tries the
 * back-end that listed the serial first and hands out its own handle, which m_routes maps to that
 * back-end and its inner handle. Every other call looks up that route and forwards to it; a handle
 * with no route gets FT_INVALID_HANDLE. getDeviceInfoList only copies the snapshot that the last
 * createDeviceInfoList built. createSystemD2xx builds the usual set: the tty driver first, then
 * FTDI's library.
 */
#include "device/CombinedD2xx.h"

#include "device/LibraryD2xx.h"
#include "device/TtyD2xx.h"

#include <QByteArray>

CombinedD2xx::CombinedD2xx(std::vector<std::unique_ptr<D2xx>> backEnds)
    : m_backEnds(std::move(backEnds))
{
}

CombinedD2xx::~CombinedD2xx() = default;

// The result points into m_routes, so it must not be kept across an insert or remove on the hash.
const CombinedD2xx::Route* CombinedD2xx::route(FT_HANDLE handle) const
{
    auto it = m_routes.constFind(handle);
    return it == m_routes.constEnd() ? nullptr : &it.value();
}

FT_STATUS CombinedD2xx::refreshSnapshot()
{
    m_snapshot.clear();
    // Serial numbers seen across all back-ends. An empty serial never counts as a repeat, so every
    // unnamed node is kept.
    QList<QByteArray> seen;
    FT_STATUS worst = FT_OK;
    int answered = 0;
    for (int b = 0; b < int(m_backEnds.size()); ++b) {
        D2xx& backEnd = *m_backEnds[std::size_t(b)];
        quint32 count = 0;
        FT_STATUS status = backEnd.createDeviceInfoList(&count);
        // The buffer is sized to the reported count; when that count is 0, the second call is
        // skipped and nothing is listed.
        std::vector<ftdiDeviceNode> nodes(count);
        if (status == FT_OK && count > 0)
            status = backEnd.getDeviceInfoList(nodes.data(), &count);
        if (status != FT_OK) {
            worst = status; // one failing back-end does not hide the others' devices
            continue;
        }
        ++answered;
        // The bound on nodes.size() guards against a back-end returning a larger count than the
        // room it was given.
        for (quint32 i = 0; i < count && i < nodes.size(); ++i) {
            const QByteArray serial = ftdi::nodeSerial(nodes[i]);
            if (!serial.isEmpty() && seen.contains(serial))
                continue;
            seen.append(serial);
            // A node's inner handle means nothing to callers. It becomes 0, or this object's own
            // handle when a route already opened that node, so any handle in the list can be
            // passed back here.
            ftdiDeviceNode node = nodes[i];
            node.ftHandle = 0;
            for (auto it = m_routes.cbegin(); it != m_routes.cend(); ++it)
                if (nodes[i].ftHandle && it->backEnd == &backEnd && it->handle == nodes[i].ftHandle)
                    node.ftHandle = it.key();
            m_snapshot.push_back({ b, node });
        }
    }
    // Example: the tty driver answers and the library fails, giving FT_OK with the tty devices
    // only. When every back-end fails, the result is the last failure's status. With no back-ends,
    // the result is FT_OK with an empty list.
    return answered > 0 || m_backEnds.empty() ? FT_OK : worst;
}

FT_STATUS CombinedD2xx::createDeviceInfoList(quint32* numDevs)
{
    if (!numDevs)
        return FT_INVALID_PARAMETER;
    const FT_STATUS status = refreshSnapshot();
    if (status != FT_OK)
        return status;
    *numDevs = quint32(m_snapshot.size());
    return FT_OK;
}

FT_STATUS CombinedD2xx::getDeviceInfoList(ftdiDeviceNode* list, quint32* numDevs)
{
    if (!list || !numDevs)
        return FT_INVALID_PARAMETER;
    // Example: room for 3 and a snapshot of 5 writes 3 nodes and sets *numDevs to 3.
    const quint32 count = std::min(*numDevs, quint32(m_snapshot.size()));
    for (quint32 i = 0; i < count; ++i)
        list[i] = m_snapshot[i].node;
    *numDevs = count;
    return FT_OK;
}

FT_STATUS CombinedD2xx::openEx(const char* arg, quint32 flags, FT_HANDLE* handle)
{
    // Cleared first, so a refusal read after this call belongs to this call.
    m_openFailure = {};
    if (!arg || !handle)
        return FT_INVALID_PARAMETER;
    // The back-end that listed the serial number last time; every back-end in order when it
    // was not listed (opening without listing first is allowed).
    std::vector<int> order;
    for (const Listed& l : m_snapshot)
        if (ftdi::nodeSerial(l.node) == arg)
            order.push_back(l.backEnd);
    if (order.empty())
        for (int b = 0; b < int(m_backEnds.size()); ++b)
            order.push_back(b);
    FT_STATUS status = FT_DEVICE_NOT_FOUND;
    for (const int b : order) {
        D2xx* backEnd = m_backEnds[std::size_t(b)].get();
        FT_HANDLE inner = 0;
        const FT_STATUS s = backEnd->openEx(arg, flags, &inner);
        if (s == FT_OK) {
            *handle = m_nextHandle++;
            m_routes.insert(*handle, { backEnd, inner });
            return FT_OK;
        }
        // Example: the tty driver says FT_DEVICE_NOT_FOUND and the library FT_IO_ERROR, so
        // FT_IO_ERROR is returned. If every back-end says not found, FT_DEVICE_NOT_FOUND stands.
        if (s != FT_DEVICE_NOT_FOUND)
            status = s; // keep the more telling failure
        // The first back-end that reports a refusal sets it, and later ones leave it alone.
        if (m_openFailure.refusal == OpenRefusal::None)
            m_openFailure = backEnd->lastOpenFailure();
    }
    return status;
}

FT_STATUS CombinedD2xx::close(FT_HANDLE handle)
{
    const Route* r = route(handle);
    if (!r)
        return FT_INVALID_HANDLE;
    const FT_STATUS status = r->backEnd->close(r->handle);
    // The route is dropped even when the back-end's close fails, so the handle is dead afterwards
    // either way.
    m_routes.remove(handle);
    return status;
}

FT_STATUS CombinedD2xx::resetDevice(FT_HANDLE handle)
{
    const Route* r = route(handle);
    return r ? r->backEnd->resetDevice(r->handle) : FT_INVALID_HANDLE;
}

FT_STATUS CombinedD2xx::setBaudRate(FT_HANDLE handle, quint32 baudRate)
{
    const Route* r = route(handle);
    return r ? r->backEnd->setBaudRate(r->handle, baudRate) : FT_INVALID_HANDLE;
}

FT_STATUS CombinedD2xx::setDataCharacteristics(
    FT_HANDLE handle, quint8 wordLength, quint8 stopBits, quint8 parity)
{
    const Route* r = route(handle);
    return r ? r->backEnd->setDataCharacteristics(r->handle, wordLength, stopBits, parity)
             : FT_INVALID_HANDLE;
}

FT_STATUS CombinedD2xx::setFlowControl(
    FT_HANDLE handle, quint16 flowControl, quint8 xon, quint8 xoff)
{
    const Route* r = route(handle);
    return r ? r->backEnd->setFlowControl(r->handle, flowControl, xon, xoff) : FT_INVALID_HANDLE;
}

FT_STATUS CombinedD2xx::setLatencyTimer(FT_HANDLE handle, quint8 millisecs)
{
    const Route* r = route(handle);
    return r ? r->backEnd->setLatencyTimer(r->handle, millisecs) : FT_INVALID_HANDLE;
}

FT_STATUS CombinedD2xx::setTimeouts(FT_HANDLE handle, quint32 readTimeout, quint32 writeTimeout)
{
    const Route* r = route(handle);
    return r ? r->backEnd->setTimeouts(r->handle, readTimeout, writeTimeout) : FT_INVALID_HANDLE;
}

FT_STATUS CombinedD2xx::setUSBParameters(
    FT_HANDLE handle, quint32 inTransferSize, quint32 outTransferSize)
{
    const Route* r = route(handle);
    return r ? r->backEnd->setUSBParameters(r->handle, inTransferSize, outTransferSize)
             : FT_INVALID_HANDLE;
}

FT_STATUS CombinedD2xx::write(
    FT_HANDLE handle, const void* buffer, quint32 bytesToWrite, quint32* bytesWritten)
{
    const Route* r = route(handle);
    if (!r) {
        // The byte count is set to 0 so a caller that reads it after the error finds no stale
        // value.
        if (bytesWritten)
            *bytesWritten = 0;
        return FT_INVALID_HANDLE;
    }
    return r->backEnd->write(r->handle, buffer, bytesToWrite, bytesWritten);
}

FT_STATUS CombinedD2xx::read(
    FT_HANDLE handle, void* buffer, quint32 bytesToRead, quint32* bytesRead)
{
    const Route* r = route(handle);
    if (!r) {
        if (bytesRead)
            *bytesRead = 0;
        return FT_INVALID_HANDLE;
    }
    return r->backEnd->read(r->handle, buffer, bytesToRead, bytesRead);
}

FT_STATUS CombinedD2xx::getQueueStatus(FT_HANDLE handle, quint32* bytesWaiting)
{
    const Route* r = route(handle);
    return r ? r->backEnd->getQueueStatus(r->handle, bytesWaiting) : FT_INVALID_HANDLE;
}

FT_STATUS CombinedD2xx::purge(FT_HANDLE handle, quint32 mask)
{
    const Route* r = route(handle);
    return r ? r->backEnd->purge(r->handle, mask) : FT_INVALID_HANDLE;
}

std::unique_ptr<D2xx> createSystemD2xx()
{
    std::vector<std::unique_ptr<D2xx>> backEnds;
    // Other roots than the kernel's own serve containers and tests with a fake tree.
    const QString sysfs = qEnvironmentVariable("THUL_SYSFS_ROOT", QStringLiteral("/sys"));
    const QString dev = qEnvironmentVariable("THUL_DEV_ROOT", QStringLiteral("/dev"));
    backEnds.push_back(std::make_unique<TtyD2xx>(sysfs, dev));
    auto library = std::make_unique<LibraryD2xx>();
    // The library joins only when it loaded. Because it comes after the tty driver, the tty driver
    // keeps any serial number both of them list.
    if (library->isLoaded())
        backEnds.push_back(std::move(library));
    return std::make_unique<CombinedD2xx>(std::move(backEnds));
}
