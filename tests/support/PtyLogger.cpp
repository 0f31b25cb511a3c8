/*
 * Simulates a USB serial logger for tests. The constructor writes a fake sysfs tree for one
 * FT232R-style adapter with a single ttyUSB0 port, opens a pseudo-terminal and links its slave
 * side as the device node. start runs a thread that passes bytes read from the pty master to a
 * LoggerModel, with time stamps scaled by speedUp, and writes the model's replies back. When the
 * model reports that it is unplugged, the master is closed so the program on the other side sees a
 * hang-up. If any setup step fails, the constructor returns before storing the master descriptor.
 */
#include "PtyLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Creates the parent directories and writes the content followed by a newline, the way sysfs
// attribute files read. It succeeds only if the file opens and every byte is written.
bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content + '\n') == content.size() + 1;
}

}

// The && chain and the loop condition stop at the first failed write. An empty serial leaves the
// serial file out. Interface i gets the directory usbName:1.i holding ttyUSBn and a
// bus/usb-serial/devices symlink to that directory. latency_timer is written only when
// latencyAttribute is set.
bool fakesysfs::addUsbDevice(const QString& root, const QString& usbName, const QByteArray& vendor,
    const QByteArray& serial, const QByteArray& bcd, const QList<int>& ttys, bool latencyAttribute)
{
    const QString usb = root + QStringLiteral("/devices/pci0000:00/0000:00:14.0/usb1/") + usbName;
    bool ok = writeFile(usb + "/idVendor", vendor) && writeFile(usb + "/idProduct", "6001")
        && (serial.isEmpty() || writeFile(usb + "/serial", serial))
        && writeFile(usb + "/product", "FT232R USB UART") && writeFile(usb + "/bcdDevice", bcd)
        && writeFile(usb + "/bNumInterfaces", " " + QByteArray::number(ttys.size()))
        && writeFile(usb + "/busnum", "1") && writeFile(usb + "/devnum", "7")
        && writeFile(usb + "/speed", "12");
    for (int i = 0; ok && i < ttys.size(); ++i) {
        const QString iface = usb + QStringLiteral("/%1:1.%2").arg(usbName).arg(i);
        // Interface numbers get a leading zero, so interface 0 reads "00".
        ok = writeFile(iface + "/bInterfaceNumber", "0" + QByteArray::number(i));
        const QString tty = QStringLiteral("ttyUSB%1").arg(ttys[i]);
        const QString port = iface + "/" + tty;
        ok = ok && QDir().mkpath(port);
        if (ok && latencyAttribute)
            ok = writeFile(port + "/latency_timer", "16");
        const QString link = root + "/bus/usb-serial/devices/" + tty;
        ok = ok && QDir().mkpath(QFileInfo(link).path()) && QFile::link(port, link);
    }
    return ok;
}

PtyLogger::PtyLogger(LoggerModel model, const QByteArray& usbSerial)
    : m_logger(std::move(model))
{
    if (!m_dir.isValid()
        || !fakesysfs::addUsbDevice(
            sysfsRoot(), QStringLiteral("1-1"), "0403", usbSerial, "0600", { 0 }))
        return;
    // O_NOCTTY keeps the pty from becoming the test process's controlling terminal, and O_CLOEXEC
    // keeps child processes from inheriting the master.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return;
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || !QDir().mkpath(devRoot())) {
        ::close(master);
        return;
    }
    // ptsname gives the slave's path only after grantpt and unlockpt have succeeded.
    m_slavePath = QString::fromLocal8Bit(::ptsname(master));
    if (!QFile::link(m_slavePath, devicePath())) {
        ::close(master);
        return;
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    m_master = master;
}

// The thread is joined before the descriptor it uses is closed.
PtyLogger::~PtyLogger()
{
    stop();
    if (m_master >= 0)
        ::close(m_master);
}

// Stops any running thread first, so start can be called again. speedUp is raised to at least 1.
void PtyLogger::start(int speedUp)
{
    stop();
    m_stop = false;
    m_thread = std::thread(&PtyLogger::run, this, qMax(speedUp, 1));
}

void PtyLogger::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void PtyLogger::run(int speedUp)
{
    using namespace std::chrono;
    const auto start = steady_clock::now();
    // Elapsed time scaled to model time; with speedUp 10, 2 ms of real time gives 20000.
    auto lineUs = [&] {
        return duration_cast<microseconds>(steady_clock::now() - start).count() * speedUp;
    };
    QByteArray pending;
    char buffer[256];
    while (!m_stop && m_master >= 0) {
        pollfd p { m_master, POLLIN, 0 };
        // The 1 ms timeout keeps the loop turning when nothing arrives, so the model's timed
        // output and m_stop are still checked.
        const int ready = ::poll(&p, 1, 1);
        if (ready > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0)
                m_logger.receive(QByteArrayView(buffer, n), lineUs(), true);
        } else if (ready > 0) {
            ::usleep(1000); // no program has the device open
        }
        const qint64 now = lineUs();
        if (const int n = m_logger.available(now); n > 0)
            pending += m_logger.take(n, now);
        // Whatever could not be written stays in pending and is retried on the next pass.
        while (!pending.isEmpty()) {
            const ssize_t n = ::write(m_master, pending.constData(), std::size_t(pending.size()));
            if (n <= 0)
                break; // the kernel's buffer is full: the program is not reading
            pending.remove(0, n);
        }
        // The master is closed only after every reply has been written.
        if (m_logger.isUnplugged(now) && pending.isEmpty()) {
            ::close(m_master); // the other end of the device node hangs up
            m_master = -1;
            m_unplugged = true;
        }
    }
}
