/*
 * Offers a D2XX-style API (device list, open by serial number, line settings, read, write, purge)
 * on top of Linux ttyUSB devices run by ftdi_sio. Ports are found under the sysfs usb-serial bus
 * and described from their USB device attributes. createDeviceInfoList takes a snapshot that
 * getDeviceInfoList then reports. openEx locks and configures the tty and pairs it with a
 * TtyReceiver that does the reading; every other call looks its handle up in m_open and works on
 * that Port. All paths are built from the sysfs and device roots given to the constructor.
 */
#include "device/TtyD2xx.h"

#include "device/TtyReceiver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

bool ttySetCustomBaud(int fd, unsigned rate); // TtyCustomBaud.cpp

namespace {

using SteadyClock = std::chrono::steady_clock;

QByteArray readAttribute(const QString& dir, const char* name)
{
    // Reads at most 256 bytes, trimmed. A missing or unreadable file gives an empty array, which
    // callers' toUInt/toInt turn into 0 or not-ok.
    QFile f(dir + QLatin1Char('/') + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(256).trimmed();
}

// ftdi_sio exposes no chip type; bcdDevice tells the families apart as D2XX does.
quint32 deviceTypeFromBcd(const QByteArray& bcd)
{
    bool ok = false;
    // Parsed as hex, and only the high byte picks the family; e.g. "0600" gives 0x0600, which is
    // FT_DEVICE_232R.
    const uint value = bcd.toUInt(&ok, 16);
    if (!ok)
        return FT_DEVICE_UNKNOWN;
    switch (value & 0xFF00) {
    case 0x0200:
        return FT_DEVICE_AM;
    case 0x0400:
        return FT_DEVICE_BM;
    case 0x0500:
        return FT_DEVICE_2232C;
    case 0x0600:
        return FT_DEVICE_232R;
    case 0x0700:
        return FT_DEVICE_2232H;
    case 0x0800:
        return FT_DEVICE_4232H;
    case 0x0900:
        return FT_DEVICE_232H;
    case 0x1000:
        return FT_DEVICE_X_SERIES;
    default:
        return FT_DEVICE_UNKNOWN;
    }
}

// The number after the six-character "ttyUSB" prefix, so sorting puts ttyUSB10 after ttyUSB9,
// which a string sort would not.
int ttyNumber(const QString& name) { return name.mid(6).toInt(); }

// Any rate not listed gives B0, which setBaudRate takes as a signal to use the custom-rate path.
speed_t standardSpeed(quint32 rate)
{
    switch (rate) {
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 921600:
        return B921600;
    default:
        return B0;
    }
}

FT_STATUS errnoStatus()
{
    // Must run right after the failing call, before anything else can change errno.
    switch (errno) {
    case EIO:
    case ENODEV:
    case ENXIO:
        return FT_IO_ERROR;
    default:
        return FT_OTHER_ERROR;
    }
}

int msUntil(SteadyClock::time_point deadline)
{
    // Rounded up, so a deadline 0.3 ms away gives 1 ms rather than 0; a deadline already past
    // gives 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return int(std::max<qint64>(left.count(), 0));
}

}

TtyD2xx::TtyD2xx(QString sysfsRoot, QString devRoot)
    : m_sysfsRoot(std::move(sysfsRoot))
    , m_devRoot(std::move(devRoot))
{
}

TtyD2xx::~TtyD2xx()
{
    for (Port& p : m_open) {
        p.receiver.reset(); // the reader stops before its descriptor goes
        ::close(p.fd);
    }
}

std::vector<TtyD2xx::PortInfo> TtyD2xx::scanPorts() const
{
    std::vector<PortInfo> ports;
    const QDir bus(m_sysfsRoot + QStringLiteral("/bus/usb-serial/devices"));
    static const QRegularExpression ttyName(QStringLiteral("^ttyUSB[0-9]+$"));
    QStringList names = bus.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    // Keeps only names of the form ttyUSB followed by digits.
    names.removeIf([](const QString& n) { return !ttyName.match(n).hasMatch(); });
    std::sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return ttyNumber(a) < ttyNumber(b); });

    for (const QString& name : std::as_const(names)) {
        // Resolves the bus entry to the real device directory; an entry that cannot be resolved is
        // skipped.
        const QString portDir = QFileInfo(bus.filePath(name)).canonicalFilePath();
        if (portDir.isEmpty())
            continue;
        // port -> USB interface -> USB device
        const QString interfaceDir = QFileInfo(portDir).path();
        const QString usbDir = QFileInfo(interfaceDir).path();
        bool ok = false;
        const uint vendor = readAttribute(usbDir, "idVendor").toUInt(&ok, 16);
        // Only ports whose USB device reports vendor 0x0403 are listed; a missing or unparsable
        // vendor also skips the port.
        if (!ok || vendor != 0x0403)
            continue;
        PortInfo info;
        info.ttyName = name;
        info.serial = readAttribute(usbDir, "serial");
        info.description = readAttribute(usbDir, "product");
        // Vendor in the high 16 bits, product in the low 16; e.g. 0x0403 and 0x6001 give
        // 0x04036001. An unreadable product leaves the low half 0.
        info.id
            = (vendor << 16) | (readAttribute(usbDir, "idProduct").toUInt(nullptr, 16) & 0xFFFF);
        info.deviceType = deviceTypeFromBcd(readAttribute(usbDir, "bcdDevice"));
        // sysfs gives the speed in Mbit/s; only "480" counts as high speed.
        info.highSpeed = readAttribute(usbDir, "speed") == "480";
        // Bus number times 256 plus the low byte of the device number; e.g. bus 1, device 5 gives
        // 0x105.
        info.locid = (readAttribute(usbDir, "busnum").toUInt() << 8)
            | (readAttribute(usbDir, "devnum").toUInt() & 0xFF);
        // Multi-port chips: D2XX tells the ports apart by a letter after the serial number.
        if (readAttribute(usbDir, "bNumInterfaces").toInt() > 1) {
            // Read as hex; interface 1 appends "B" to the serial and " B" to the description. Only
            // interfaces 0..25 get a letter.
            const int port = readAttribute(interfaceDir, "bInterfaceNumber").toInt(nullptr, 16);
            if (port >= 0 && port < 26) {
                info.serial += char('A' + port);
                info.description += ' ';
                info.description += char('A' + port);
            }
        }
        ports.push_back(std::move(info));
    }
    return ports;
}

TtyD2xx::Port* TtyD2xx::port(FT_HANDLE handle)
{
    auto it = m_open.find(handle);
    return it == m_open.end() ? nullptr : &it.value();
}

FT_STATUS TtyD2xx::createDeviceInfoList(quint32* numDevs)
{
    if (!numDevs)
        return FT_INVALID_PARAMETER;
    // Rescans on every call. getDeviceInfoList reports this snapshot rather than scanning, so it
    // shows nothing until this has run.
    m_snapshot = scanPorts();
    *numDevs = quint32(m_snapshot.size());
    return FT_OK;
}

FT_STATUS TtyD2xx::getDeviceInfoList(ftdiDeviceNode* list, quint32* numDevs)
{
    if (!list || !numDevs)
        return FT_INVALID_PARAMETER;
    // Copies no more than the caller's *numDevs entries and writes back how many it copied.
    const quint32 count = std::min(*numDevs, quint32(m_snapshot.size()));
    for (quint32 i = 0; i < count; ++i) {
        const PortInfo& info = m_snapshot[i];
        ftdiDeviceNode& node = list[i];
        std::memset(&node, 0, sizeof node);
        node.deviceType = info.deviceType;
        node.id = info.id;
        node.locid = info.locid;
        node.flags = info.highSpeed ? FT_FLAGS_HISPEED : 0;
        // Entries are matched to open ports by tty name, which sets the opened flag and hands back
        // that port's handle.
        for (auto it = m_open.cbegin(); it != m_open.cend(); ++it) {
            if (it->ttyName == info.ttyName) {
                node.flags |= FT_FLAGS_OPENED;
                node.ftHandle = it.key();
            }
        }
        ftdi::setNodeText(node.serialNumber, sizeof node.serialNumber, info.serial);
        ftdi::setNodeText(node.description, sizeof node.description, info.description);
    }
    *numDevs = count;
    return FT_OK;
}

FT_STATUS TtyD2xx::openEx(const char* arg, quint32 flags, FT_HANDLE* handle)
{
    // Cleared on every call, so a refusal from an earlier open is not reported again.
    m_openFailure = {};
    // Only opening by serial number is accepted; any other flag is an invalid parameter.
    if (!arg || !handle || flags != FT_OPEN_BY_SERIAL_NUMBER)
        return FT_INVALID_PARAMETER;
    const QByteArray wanted(arg);
    QString ttyName;
    // A fresh scan, independent of the snapshot. The first port with this serial, including any
    // port letter, wins.
    for (const PortInfo& info : scanPorts()) {
        if (info.serial == wanted) {
            ttyName = info.ttyName;
            break;
        }
    }
    if (ttyName.isEmpty())
        return FT_DEVICE_NOT_FOUND;
    // A port already open through this object is refused rather than opened a second time.
    for (const Port& p : std::as_const(m_open))
        if (p.ttyName == ttyName)
            return FT_DEVICE_NOT_OPENED;

    const QByteArray path = QFile::encodeName(m_devRoot + QLatin1Char('/') + ttyName);
    // O_NONBLOCK lets write() wait with poll and its own deadline. O_NOCTTY keeps the tty from
    // becoming the controlling terminal.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
        case ENOENT:
            return FT_DEVICE_NOT_FOUND;
        case EACCES:
        case EPERM:
            return refuse(OpenRefusal::AccessDenied, path);
        case EBUSY: // another program set TIOCEXCL
            return refuse(OpenRefusal::InUse, path);
        default:
            return FT_DEVICE_NOT_OPENED;
        }
    }
    // Another program (or a second copy of this one) must not talk to the logger meanwhile.
    // TIOCEXCL does not stop root, so programs that lock the port with flock are honoured too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK means another descriptor holds the lock; any other flock error is a plain
        // open failure.
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? refuse(OpenRefusal::InUse, path) : FT_DEVICE_NOT_OPENED;
    }
    termios tio {};
    // TIOCEXCL makes later opens of the tty fail with EBUSY, which openEx reports as InUse.
    if (::ioctl(fd, TIOCEXCL) != 0 || ::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return FT_DEVICE_NOT_OPENED;
    }
    // The chip's power-on state: 9600 bit/s, 8N1, raw, no flow control. IXON/IXOFF must be
    // off as well, or the driver turns them into chip-level XON/XOFF and 0x11/0x13 in a
    // measurement record vanish.
    ::cfmakeraw(&tio);
    // CLOCAL ignores the modem status lines, and CREAD enables the receiver.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~tcflag_t(CRTSCTS | CSTOPB | PARENB | PARODD | CMSPAR);
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    // With VMIN and VTIME both 0, a read returns at once with whatever is there.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetspeed(&tio, B9600);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::close(fd);
        return FT_DEVICE_NOT_OPENED;
    }
    ::tcflush(fd, TCIOFLUSH);
    Port p;
    p.fd = fd;
    p.ttyName = ttyName;
    p.receiver = std::make_shared<TtyReceiver>(fd);
    // If the receiver could not start, nothing is kept open and the call reports a lack of
    // resources.
    if (!p.receiver->started()) {
        p.receiver.reset();
        ::close(fd);
        return FT_INSUFFICIENT_RESOURCES;
    }
    *handle = m_nextHandle++;
    m_open.insert(*handle, p);
    return FT_OK;
}

FT_STATUS TtyD2xx::refuse(OpenRefusal refusal, const QByteArray& path)
{
    // Records why the open failed and on which path; the caller still sees FT_DEVICE_NOT_OPENED,
    // as for other failures.
    m_openFailure = { refusal, QFile::decodeName(path) };
    return FT_DEVICE_NOT_OPENED;
}

FT_STATUS TtyD2xx::close(FT_HANDLE handle)
{
    Port* p = port(handle);
    if (!p)
        return FT_INVALID_HANDLE;
    // The receiver stops before the descriptor closes, as in the destructor. The entry is removed
    // even when close fails.
    p->receiver.reset();
    ::ioctl(p->fd, TIOCNXCL);
    const int rc = ::close(p->fd);
    m_open.remove(handle);
    return rc == 0 ? FT_OK : FT_IO_ERROR;
}

FT_STATUS TtyD2xx::resetDevice(FT_HANDLE handle)
{
    // The tty gives no USB reset of the chip; what the reset is for here is a clean start,
    // and the caller sets the line up again right after it.
    Port* p = port(handle);
    if (!p)
        return FT_INVALID_HANDLE;
    return p->receiver->purge(true, true) ? FT_OK : FT_IO_ERROR;
}

template <typename Change> FT_STATUS TtyD2xx::changeTermios(FT_HANDLE handle, Change change)
{
    Port* p = port(handle);
    if (!p)
        return FT_INVALID_HANDLE;
    termios tio {};
    if (::tcgetattr(p->fd, &tio) != 0)
        return errnoStatus();
    const FT_STATUS status = change(tio);
    if (status != FT_OK)
        return status;
    return ::tcsetattr(p->fd, TCSANOW, &tio) == 0 ? FT_OK : errnoStatus();
}

FT_STATUS TtyD2xx::setBaudRate(FT_HANDLE handle, quint32 baudRate)
{
    const speed_t speed = standardSpeed(baudRate);
    // No Bnnn constant, e.g. 14400. The handle is checked here because this path does not go
    // through changeTermios, and the 183..3000000 range applies only to such rates.
    if (speed == B0) {
        Port* p = port(handle);
        if (!p)
            return FT_INVALID_HANDLE;
        if (baudRate < 183 || baudRate > 3000000)
            return FT_INVALID_BAUD_RATE;
        return ttySetCustomBaud(p->fd, baudRate) ? FT_OK : FT_INVALID_BAUD_RATE;
    }
    return changeTermios(handle, [speed](termios& tio) {
        return ::cfsetspeed(&tio, speed) == 0 ? FT_OK : FT_INVALID_BAUD_RATE;
    });
}

FT_STATUS TtyD2xx::setDataCharacteristics(
    FT_HANDLE handle, quint8 wordLength, quint8 stopBits, quint8 parity)
{
    // stopBits 0 means one stop bit and 2 means two; parity 0 is none. An unknown handle is still
    // reported ahead of a bad parameter.
    if ((wordLength != 7 && wordLength != 8) || (stopBits != 0 && stopBits != 2) || parity > 4)
        return port(handle) ? FT_INVALID_PARAMETER : FT_INVALID_HANDLE;
    return changeTermios(handle, [=](termios& tio) {
        tio.c_cflag &= ~tcflag_t(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
        tio.c_cflag |= wordLength == 8 ? CS8 : CS7;
        if (stopBits == 2)
            tio.c_cflag |= CSTOPB;
        switch (parity) {
        case 1: // odd
            tio.c_cflag |= PARENB | PARODD;
            break;
        case 2: // even
            tio.c_cflag |= PARENB;
            break;
        case 3: // mark
            // With CMSPAR, PARODD sets the parity bit to always 1 (mark); without PARODD it is
            // always 0 (space).
            tio.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case 4: // space
            tio.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            break;
        }
        return FT_OK;
    });
}

FT_STATUS TtyD2xx::setFlowControl(FT_HANDLE handle, quint16 flowControl, quint8 xon, quint8 xoff)
{
    return changeTermios(handle, [=](termios& tio) -> FT_STATUS {
        // All flow control is cleared first, so each call leaves exactly one mode. For DTR/DSR or
        // an unknown value, change returns an error, so nothing is written and the previous mode
        // stays.
        tio.c_cflag &= ~tcflag_t(CRTSCTS);
        tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
        switch (flowControl) {
        case FT_FLOW_NONE:
            return FT_OK;
        case FT_FLOW_RTS_CTS:
            tio.c_cflag |= CRTSCTS;
            return FT_OK;
        case FT_FLOW_XON_XOFF:
            tio.c_iflag |= IXON | IXOFF;
            tio.c_cc[VSTART] = cc_t(xon);
            tio.c_cc[VSTOP] = cc_t(xoff);
            return FT_OK;
        case FT_FLOW_DTR_DSR:
            return FT_NOT_SUPPORTED; // termios has no DTR/DSR handshake
        default:
            return FT_INVALID_PARAMETER;
        }
    });
}

FT_STATUS TtyD2xx::setLatencyTimer(FT_HANDLE handle, quint8 millisecs)
{
    Port* p = port(handle);
    if (!p)
        return FT_INVALID_HANDLE;
    // The driver's own attribute when we may write it (normally root only) ...
    const QString attribute = m_sysfsRoot + QStringLiteral("/bus/usb-serial/devices/") + p->ttyName
        + QStringLiteral("/latency_timer");
    QFile file(attribute);
    if (QFileInfo(attribute).isWritable()
        && file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // A request of 0 is written as 1.
        const QByteArray value = QByteArray::number(qMax<int>(millisecs, 1)) + '\n';
        if (file.write(value) == value.size() && file.flush())
            return FT_OK;
    }
    // ... otherwise the serial low-latency flag, which ftdi_sio turns into a 1 ms timer.
    serial_struct serial {};
    if (::ioctl(p->fd, TIOCGSERIAL, &serial) != 0)
        return errnoStatus();
    // Below 16 ms the low-latency flag is set; at 16 ms or more it is cleared.
    if (millisecs < 16)
        serial.flags |= ASYNC_LOW_LATENCY;
    else
        serial.flags &= ~ASYNC_LOW_LATENCY;
    return ::ioctl(p->fd, TIOCSSERIAL, &serial) == 0 ? FT_OK : errnoStatus();
}

FT_STATUS TtyD2xx::setTimeouts(FT_HANDLE handle, quint32 readTimeout, quint32 writeTimeout)
{
    Port* p = port(handle);
    if (!p)
        return FT_INVALID_HANDLE;
    // Only stored. write() uses writeTimeoutMs as its deadline, and read() passes now plus
    // readTimeoutMs to the receiver.
    p->readTimeoutMs = readTimeout;
    p->writeTimeoutMs = writeTimeout;
    return FT_OK;
}

FT_STATUS TtyD2xx::setUSBParameters(FT_HANDLE handle, quint32, quint32)
{
    // ftdi_sio chooses its own USB transfer sizes; accepted so that callers need not care.
    return port(handle) ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS TtyD2xx::write(
    FT_HANDLE handle, const void* buffer, quint32 bytesToWrite, quint32* bytesWritten)
{
    // Zeroed first, so every early return reports nothing written.
    if (bytesWritten)
        *bytesWritten = 0;
    Port* p = port(handle);
    if (!p)
        return FT_INVALID_HANDLE;
    if ((!buffer && bytesToWrite > 0) || !bytesWritten)
        return FT_INVALID_PARAMETER;
    const auto* bytes = static_cast<const char*>(buffer);
    // One deadline covers the whole write, not each chunk.
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(p->writeTimeoutMs);
    quint32 done = 0;
    while (done < bytesToWrite) {
        const ssize_t n = ::write(p->fd, bytes + done, bytesToWrite - done);
        if (n > 0) {
            done += quint32(n);
            continue;
        }
        // EAGAIN, EINTR and a zero return fall through to waiting; any other error ends the write
        // and reports what was done so far.
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            *bytesWritten = done;
            return errnoStatus();
        }
        const int wait = msUntil(deadline);
        // When the deadline has passed, the result is FT_OK with a short count, so callers must
        // compare bytesWritten with bytesToWrite. A timeout of 0 allows a single attempt.
        if (wait == 0)
            break;
        pollfd pfd { p->fd, POLLOUT, 0 };
        // A poll error other than EINTR also ends with FT_OK and a partial count.
        if (::poll(&pfd, 1, wait) < 0 && errno != EINTR)
            break;
    }
    *bytesWritten = done;
    return FT_OK;
}

FT_STATUS TtyD2xx::read(FT_HANDLE handle, void* buffer, quint32 bytesToRead, quint32* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    Port* p = port(handle);
    if (!p)
        return FT_INVALID_HANDLE;
    if ((!buffer && bytesToRead > 0) || !bytesRead)
        return FT_INVALID_PARAMETER;
    const qint64 got = p->receiver->take(static_cast<char*>(buffer), bytesToRead,
        SteadyClock::now() + std::chrono::milliseconds(p->readTimeoutMs));
    if (got < 0)
        return FT_IO_ERROR; // the cable was pulled: what came before is no whole reply
    *bytesRead = quint32(got);
    return FT_OK;
}

FT_STATUS TtyD2xx::getQueueStatus(FT_HANDLE handle, quint32* bytesWaiting)
{
    Port* p = port(handle);
    if (!p)
        return FT_INVALID_HANDLE;
    if (!bytesWaiting)
        return FT_INVALID_PARAMETER;
    // A hang-up is reported before any count, so no stale byte count is returned after the cable
    // goes.
    if (p->receiver->hungUp())
        return FT_IO_ERROR;
    *bytesWaiting = p->receiver->waiting();
    return FT_OK;
}

FT_STATUS TtyD2xx::purge(FT_HANDLE handle, quint32 mask)
{
    Port* p = port(handle);
    if (!p)
        return FT_INVALID_HANDLE;
    const bool rx = mask & FT_PURGE_RX;
    const bool tx = mask & FT_PURGE_TX;
    // Only masks 1..3 are accepted, so at least one of rx and tx is set.
    if (mask == 0 || mask > 3)
        return FT_INVALID_PARAMETER;
    if (!p->receiver->purge(rx, tx))
        return FT_IO_ERROR;
    // The chip still holds what arrived within its latency window; those bytes reach the tty a
    // few milliseconds after the flush and would otherwise start the next reply.
    if (rx)
        p->receiver->discardStragglers(3, kPurgeDrainMs);
    return FT_OK;
}
