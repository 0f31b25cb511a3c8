/*
 * Implements the channel's operations on top of a D2xx table. The open handle and the connected
 * flag are public fields, and every call after openDeviceBySerial passes that handle to the table.
 * Enumeration arguments are turned into D2XX values by the ftdi lookup functions, and a code
 * outside its enumeration raises FtdiError before the driver is called. Driver status is reduced
 * to true for FT_OK and false otherwise. Counts that come back are clamped to what was asked for,
 * or to int range.
 */
#include "device/FTDIchip.h"

tftdichip::tftdichip(D2xx& api)
    : m_api(api)
{
}

bool tftdichip::createDeviceInfoList(quint32& devicecount, pftdiDeviceList& devicelist)
{
    quint32 count = 0;
    if (m_api.createDeviceInfoList(&count) != FT_OK)
        return false; // the list output stays as the caller left it
    devicecount = count;
    // An empty list is reported as success with a null list, so callers must not index it.
    if (count == 0) {
        devicelist = nullptr;
        return true;
    }
    // One block of count nodes, released by destroyDeviceInfoList.
    devicelist = new ftdiDeviceNode[count] {};
    // filled starts at the block size, which tells the back-end how many nodes it may write.
    quint32 filled = count;
    if (m_api.getDeviceInfoList(devicelist, &filled) != FT_OK) {
        // When filling fails, the block is freed here and the list comes back null with a count of
        // 0.
        destroyDeviceInfoList(devicelist);
        devicecount = 0;
        return false;
    }
    // A device unplugged between the two calls leaves fewer nodes; never report more than
    // were filled.
    devicecount = qMin(filled, count);
    // Example: 3 nodes allocated and 2 filled give devicecount 2, and the third node stays zeroed.
    return true;
}

void tftdichip::destroyDeviceInfoList(pftdiDeviceList& devicelist)
{
    // The pointer is taken by reference and set to null, so a second call deletes nothing.
    delete[] devicelist;
    devicelist = nullptr;
}

bool tftdichip::openDeviceBySerial(const QByteArray& deviceSerial)
{
    if (fconnected)
        throw FtdiError(QStringLiteral("tftdichip.openDeviceBySerial: Already open"));
    // D2XX takes a C string; a zero byte inside the serial number ends it there.
    const QByteArray serial(deviceSerial.constData());
    FT_HANDLE handle = 0;
    // When the driver fails, the channel stays closed and fhandle keeps its previous value.
    if (m_api.openEx(serial.constData(), FT_OPEN_BY_SERIAL_NUMBER, &handle) != FT_OK)
        return false;
    fhandle = handle;
    fconnected = true;
    return true;
}

void tftdichip::closeDevice()
{
    if (!fconnected)
        throw FtdiError(QStringLiteral("tftdichip.closeDevice: Not open"));
    // The close status is not checked: the channel is marked closed even when the driver reports
    // an error.
    m_api.close(fhandle);
    fconnected = false;
    fhandle = 0; // back-ends never hand out 0, so a stale handle cannot reach another device
}

// This and the other setters do not look at fconnected; they pass fhandle as it stands, which is 0
// after closeDevice.
bool tftdichip::resetDevice() { return m_api.resetDevice(fhandle) == FT_OK; }

bool tftdichip::setBaudRate(fBaudRate baudrate)
{
    const qint64 rate = ftdi::baudRateValue(baudrate);
    // A negative result is ftdi's sign for a code outside fBaudRate, such as a cast int 14.
    if (rate < 0)
        throw FtdiError(QStringLiteral("tftdichip.setBaudRate: Invalid baud rate"));
    return m_api.setBaudRate(fhandle, quint32(rate)) == FT_OK;
}

bool tftdichip::setDataCharacteristics(fWordLength wordLength, fStopBits stopBits, fParity parity)
{
    // The three codes are checked in turn, so the first bad one names itself in the error and the
    // driver is not called. The looked-up values are small enough for the quint8 narrowing below.
    const int bits = ftdi::wordLengthValue(wordLength);
    if (bits < 0)
        throw FtdiError(QStringLiteral("tftdichip.setDataCharacteristics: Invalid wordLength"));
    const int stops = ftdi::stopBitsValue(stopBits);
    if (stops < 0)
        throw FtdiError(QStringLiteral("tftdichip.setDataCharacteristics: Invalid stopBits"));
    const int par = ftdi::parityValue(parity);
    if (par < 0)
        throw FtdiError(QStringLiteral("tftdichip.setDataCharacteristics: Invalid parity"));
    return m_api.setDataCharacteristics(fhandle, quint8(bits), quint8(stops), quint8(par)) == FT_OK;
}

bool tftdichip::setFlowControl(fFlowControl flowcontrol, quint8 xonChar, quint8 xoffChar)
{
    const int mode = ftdi::flowControlValue(flowcontrol);
    if (mode < 0)
        throw FtdiError(QStringLiteral("tftdichip.setFlowControl: Invalid flowcontrol"));
    // The values from flowControlValue fit in quint16.
    return m_api.setFlowControl(fhandle, quint16(mode), xonChar, xoffChar) == FT_OK;
}

bool tftdichip::setLatencyTimer(quint8 millisecs)
{
    return m_api.setLatencyTimer(fhandle, millisecs) == FT_OK;
}

bool tftdichip::setTimeouts(quint32 readTimeout, quint32 writeTimeout)
{
    return m_api.setTimeouts(fhandle, readTimeout, writeTimeout) == FT_OK;
}

bool tftdichip::write(const char* buffer, int bytesToWrite, int& bytesWritten)
{
    bytesWritten = 0;
    // A negative count, or a null buffer with bytes to write, fails without a driver call and with
    // bytesWritten 0.
    if (bytesToWrite < 0 || (bytesToWrite > 0 && !buffer))
        return false;
    quint32 written = 0;
    const FT_STATUS status = m_api.write(fhandle, buffer, quint32(bytesToWrite), &written);
    // Clamping to the request means a back-end that reports more than it was given cannot produce
    // a count beyond the caller's buffer.
    bytesWritten = int(qMin<quint32>(written, quint32(bytesToWrite)));
    return status == FT_OK;
}

bool tftdichip::read(char* buffer, int bytesToRead, int& bytesRead)
{
    bytesRead = 0;
    if (bytesToRead < 0 || (bytesToRead > 0 && !buffer))
        return false;
    quint32 got = 0;
    const FT_STATUS status = m_api.read(fhandle, buffer, quint32(bytesToRead), &got);
    // This is the same clamp as in write, so bytesRead never exceeds bytesToRead.
    bytesRead = int(qMin<quint32>(got, quint32(bytesToRead)));
    return status == FT_OK;
}

bool tftdichip::getReceiveQueueStatus(int& bytesWaiting)
{
    quint32 waiting = 0;
    const FT_STATUS status = m_api.getQueueStatus(fhandle, &waiting);
    // On failure the count is 0 rather than whatever the back-end left, and a count above INT_MAX
    // is capped.
    bytesWaiting = status == FT_OK ? int(qMin<quint32>(waiting, quint32(INT_MAX))) : 0;
    return status == FT_OK;
}

bool tftdichip::purgeQueue(fQueue queue)
{
    // purgeMask gives the D2XX mask, or -1 for a code outside fQueue.
    const int mask = ftdi::purgeMask(queue);
    if (mask < 0)
        throw FtdiError(QStringLiteral("tftdichip.purgeQueue: Invalid queue"));
    return m_api.purge(fhandle, quint32(mask)) == FT_OK;
}
