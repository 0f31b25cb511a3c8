// The tty back-end end to end: a fake sysfs tree describes the USB devices, and a
// pseudo-terminal stands in for /dev/ttyUSB0. The pty delivers without line pacing and may show
// written bytes a few milliseconds late, so the tests wait for queue counts rather than
// asserting right after a write.
#include "device/DeviceLink.h"
#include "device/DeviceProtocol.h"
#include "device/FTDIchip.h"
#include "device/TtyD2xx.h"
#include "device/TtyReceiver.h"
#include "support/PtyLogger.h"

#include "device/TtyReceiver.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <QtTest>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

const QByteArray kIdentity = "PP KH240117 2.14\r";

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// Reads from the master side until want bytes came or a second passed.
QByteArray readMaster(int fd, int want)
{
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (got.size() < want && timer.elapsed() < 1000) {
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, n);
        }
    }
    return got;
}

}

class TstTtyD2xx : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_master = -1;
    QString m_slavePath;
    std::unique_ptr<TtyD2xx> m_d2xx;
    std::unique_ptr<tftdichip> m_chip;

    QString sys() const { return m_dir.filePath(QStringLiteral("sys")); }
    QString dev() const { return m_dir.filePath(QStringLiteral("dev")); }

    void addUsbDevice(const QString& usbName, const QByteArray& vendor, const QByteArray& serial,
        const QByteArray& bcd, const QList<int>& ttys, bool latencyAttribute = true)
    {
        QVERIFY(
            fakesysfs::addUsbDevice(sys(), usbName, vendor, serial, bcd, ttys, latencyAttribute));
    }

    void openPty()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(m_master >= 0);
        QVERIFY(::grantpt(m_master) == 0);
        QVERIFY(::unlockpt(m_master) == 0);
        m_slavePath = QString::fromLocal8Bit(::ptsname(m_master));
        QDir().mkpath(dev());
        QVERIFY(QFile::link(m_slavePath, dev() + "/ttyUSB0"));
    }

    void openLogger()
    {
        QVERIFY(m_chip->openDeviceBySerial("PPKH0001"));
        QVERIFY(m_chip->resetDevice());
        QVERIFY(m_chip->setBaudRate(fBaud115200));
        QVERIFY(m_chip->setDataCharacteristics(fBits8, fStopBits1, fParityNone));
        QVERIFY(m_chip->setLatencyTimer(2));
        QVERIFY(m_chip->api().setUSBParameters(m_chip->fhandle, 16, 16) == FT_OK);
        QVERIFY(m_chip->setFlowControl(fFlowNone, 0, 0));
        QVERIFY(m_chip->setTimeouts(5, 5));
    }

    termios slaveTermios() const
    {
        termios tio {};
        ::tcgetattr(m_master, &tio); // on a pty master this reads the slave's settings
        return tio;
    }

    int waitForQueue(int expected)
    {
        int waiting = -1;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 2000) {
            if (!m_chip->getReceiveQueueStatus(waiting) || waiting == expected)
                break;
            QThread::msleep(1);
        }
        return waiting;
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir(sys()).removeRecursively();
        QDir(dev()).removeRecursively();
        addUsbDevice("1-1", "0403", "PPKH0001", "0600", { 0 });
        addUsbDevice("1-2", "067b", "PL000001", "0300", { 1 }); // not FTDI
        addUsbDevice("1-3", "0403", "FT9XYZ", "0700", { 2, 3 }); // two ports
        addUsbDevice("1-4", "0403", "PPKH0002", "0600", { 10 }, false);
        openPty();
        m_d2xx = std::make_unique<TtyD2xx>(sys(), dev());
        m_chip = std::make_unique<tftdichip>(*m_d2xx);
    }

    void cleanup()
    {
        if (m_chip && m_chip->fconnected)
            m_chip->closeDevice();
        m_chip.reset();
        m_d2xx.reset();
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    void listsFtdiPortsInTtyOrder()
    {
        quint32 count = 0;
        pftdiDeviceList list = nullptr;
        QVERIFY(m_chip->createDeviceInfoList(count, list));
        QCOMPARE(count, 4u);
        QByteArrayList serials;
        for (quint32 i = 0; i < count; ++i)
            serials.append(ftdi::nodeSerial(list[i]));
        QCOMPARE(serials, (QByteArrayList { "PPKH0001", "FT9XYZA", "FT9XYZB", "PPKH0002" }));
        QCOMPARE(list[0].id, 0x04036001u);
        QCOMPARE(list[0].deviceType, quint32(FT_DEVICE_232R));
        QCOMPARE(list[1].deviceType, quint32(FT_DEVICE_2232H));
        QCOMPARE(QByteArray(list[1].description), QByteArray("FT232R USB UART A"));
        QCOMPARE(list[0].flags, 0u);
        tftdichip::destroyDeviceInfoList(list);
    }

    void noUsbSerialTree()
    {
        TtyD2xx empty(m_dir.filePath("nothing"), dev());
        tftdichip chip(empty);
        quint32 count = 7;
        pftdiDeviceList list = nullptr;
        QVERIFY(chip.createDeviceInfoList(count, list));
        QCOMPARE(count, 0u);
        QVERIFY(!list);
    }

    void discoveryFindsBothLoggers()
    {
        PPDeviceList lista;
        QByteArray serial;
        ManualClock clock;
        QCOMPARE(FindPPDevices(*m_chip, lista, serial, clock), 2);
        QCOMPARE(lista[0], QByteArray("PPKH0001"));
        QCOMPARE(lista[1], QByteArray("PPKH0002"));
        QCOMPARE(clock.elapsedMs(), 0);
    }

    void configuresLine()
    {
        openLogger();
        termios tio = slaveTermios();
        QCOMPARE(cfgetospeed(&tio), speed_t(B115200));
        QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
        QVERIFY(!(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS)));
        QVERIFY(!(tio.c_iflag & (IXON | IXOFF | IXANY | ICRNL | ISTRIP)));
        QVERIFY(!(tio.c_lflag & (ICANON | ECHO | ISIG)));
        QVERIFY(!(tio.c_oflag & OPOST));
        QCOMPARE(
            readFile(sys() + "/bus/usb-serial/devices/ttyUSB0/latency_timer"), QByteArray("2"));

        QVERIFY(m_chip->setDataCharacteristics(fBits7, fStopBits2, fParityEven));
        QVERIFY(m_chip->setFlowControl(fFlowXONXOFF, 0x11, 0x13));
        tio = slaveTermios();
        // A pty forces CS8 without parity whatever it is told; the stop bits show the call.
        QVERIFY(tio.c_cflag & CSTOPB);
        QCOMPARE(m_d2xx->setDataCharacteristics(m_chip->fhandle, 9, 0, 0), FT_INVALID_PARAMETER);
        QCOMPARE(m_d2xx->setDataCharacteristics(m_chip->fhandle, 8, 1, 0), FT_INVALID_PARAMETER);
        QCOMPARE(m_d2xx->setDataCharacteristics(m_chip->fhandle, 8, 0, 5), FT_INVALID_PARAMETER);
        QVERIFY(tio.c_iflag & IXON);
        QCOMPARE(int(tio.c_cc[VSTART]), 0x11);
        QVERIFY(m_chip->setFlowControl(fFlowRTSCTS, 0, 0));
        QVERIFY(slaveTermios().c_cflag & CRTSCTS);
        QVERIFY(!m_chip->setFlowControl(fFlowDTRDSR, 0, 0)); // termios has no DTR/DSR handshake
        QVERIFY(m_chip->setBaudRate(fBaud14400)); // through termios2
        QVERIFY(m_chip->setBaudRate(fBaud9600));
        QCOMPARE(cfgetospeed(&(tio = slaveTermios())), speed_t(B9600));
    }

    void opensExclusively()
    {
        openLogger();
        const int fd
            = ::open(QFile::encodeName(m_slavePath).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            QCOMPARE(errno, EBUSY); // an ordinary user is kept out
        } else {
            int exclusive = 0; // root may open it anyway; the flag must still be set
            QVERIFY(::ioctl(fd, TIOCGEXCL, &exclusive) == 0);
            ::close(fd);
            QCOMPARE(exclusive, 1);
        }
        tftdichip second(*m_d2xx);
        QVERIFY(!second.openDeviceBySerial("PPKH0001"));
    }

    void latencyWithoutAttributeTriesLowLatencyFlag()
    {
        QVERIFY(QFile::link(m_slavePath, dev() + "/ttyUSB10"));
        QVERIFY(m_chip->openDeviceBySerial("PPKH0002"));
        // A pty has no serial_struct, so the fallback fails and says so.
        QVERIFY(!m_chip->setLatencyTimer(2));
    }

    void openFailures()
    {
        QVERIFY(!m_chip->openDeviceBySerial("PPNOTHERE"));
        QVERIFY(!m_chip->openDeviceBySerial("PL000001")); // not an FTDI device
        QVERIFY(!m_chip->openDeviceBySerial("FT9XYZA")); // listed, but no device node
        QVERIFY(!m_chip->fconnected);
    }

    void writeQueueReadPurgeClose()
    {
        openLogger();
        int written = 0;
        QVERIFY(m_chip->write("I\r", 2, written));
        QCOMPARE(written, 2);
        QCOMPARE(readMaster(m_master, 2), QByteArray("I\r"));

        // Bytes 0x11 and 0x13 must come through: no software flow control.
        const QByteArray reply = QByteArray("\x11\x13\x00\x0d\x0a*", 6) + kIdentity;
        QCOMPARE(
            ::write(m_master, reply.constData(), std::size_t(reply.size())), ssize_t(reply.size()));
        QCOMPARE(waitForQueue(int(reply.size())), int(reply.size()));
        QByteArray buffer(64, '\0');
        int got = 0;
        QVERIFY(m_chip->read(buffer.data(), int(buffer.size()), got)); // times out after 5 ms
        QCOMPARE(buffer.left(got), reply);

        QCOMPARE(::write(m_master, "junk", 4), ssize_t(4));
        QCOMPARE(waitForQueue(4), 4);
        QVERIFY(m_chip->purgeQueue(fReceiveQueue));
        int waiting = -1;
        QVERIFY(m_chip->getReceiveQueueStatus(waiting));
        QCOMPARE(waiting, 0);

        m_chip->closeDevice();
        QVERIFY(!m_chip->fconnected);
        QVERIFY(m_chip->openDeviceBySerial("PPKH0001")); // the exclusive hold went with the close
    }

    // A purge while bytes arrive: the receiving thread may wake for bytes the purge then throws
    // away, and its read finds nothing (a raw tty reads 0 bytes then, as after a hang-up). The
    // line must stay up and carry what comes next.
    void purgeRacingArrivalsKeepsTheLine()
    {
        openLogger();
        for (int i = 0; i < 100; ++i) {
            QCOMPARE(::write(m_master, "straggler", 9), ssize_t(9));
            if (i % 2)
                QThread::usleep(20 + (i % 7) * 10);
            QVERIFY2(m_chip->purgeQueue(fReceiveQueue), qPrintable(QString::number(i)));
        }
        int waiting = -1;
        QVERIFY(m_chip->getReceiveQueueStatus(waiting));
        QCOMPARE(::write(m_master, kIdentity.constData(), std::size_t(kIdentity.size())),
            ssize_t(kIdentity.size()));
        QCOMPARE(waitForQueue(int(kIdentity.size())), int(kIdentity.size()));
    }

    // The same without the race: a zero-length message wakes the reader and reads as 0 bytes,
    // as a raw tty after a purge does. Nothing is lost and the line stays up; a peer that has
    // gone (every read empty, no hang-up flag) still ends it.
    void emptyReadIsNoHangUp()
    {
        int pair[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0, pair), 0);
        {
            TtyReceiver receiver(pair[0]);
            QVERIFY(receiver.started());
            for (int i = 0; i < 3; ++i)
                QCOMPARE(::send(pair[1], "", 0, 0), ssize_t(0));
            QCOMPARE(::send(pair[1], "abc", 3, 0), ssize_t(3));
            char buffer[3];
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            QCOMPARE(receiver.take(buffer, 3, deadline), qint64(3));
            QCOMPARE(QByteArray(buffer, 3), QByteArray("abc"));
            QVERIFY(!receiver.hungUp());

            ::shutdown(pair[1], SHUT_WR);
            QTRY_VERIFY_WITH_TIMEOUT(receiver.hungUp(), 2000);
            QCOMPARE(receiver.take(buffer, 1, std::chrono::steady_clock::now()), qint64(-1));
        }
        ::close(pair[0]);
        ::close(pair[1]);
    }

    // Replies around the kernel's 4095-byte tty buffer, with the program busy elsewhere while
    // they arrive: every byte, in order, whatever their values.
    void replyOfAnySize_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("expectedLength");
        QTest::addColumn<int>("busyMs");
        QTest::newRow("identity, length known") << 17 << 17 << 0;
        QTest::newRow("empty list") << 1 << 0 << 0;
        QTest::newRow("4095 while busy") << 4095 << 0 << 300;
        QTest::newRow("4096 while busy") << 4096 << 0 << 300;
        QTest::newRow("4097") << 4097 << 0 << 0;
        QTest::newRow("8192 while busy") << 8192 << 0 << 300;
        QTest::newRow("10,000 readings while busy") << 90001 << 0 << 400;
    }

    void replyOfAnySize()
    {
        QFETCH(int, size);
        QFETCH(int, expectedLength);
        QFETCH(int, busyMs);
        QByteArray reply(size, '\0');
        quint32 noise = 0x2545F491u + quint32(size);
        for (char& c : reply) {
            noise = noise * 1664525u + 1013904223u;
            c = char(noise >> 24);
        }
        reply.back() = '*';
        openLogger();
        std::thread responder([this, &reply] {
            if (readMaster(m_master, 2) != "L\r")
                return;
            // As fast as the pty takes it; the chip would be slower, which only helps.
            qsizetype sent = 0;
            QElapsedTimer timer;
            timer.start();
            while (sent < reply.size() && timer.elapsed() < 5000) {
                const ssize_t n = ::write(m_master, reply.constData() + sent,
                    std::size_t(std::min<qsizetype>(reply.size() - sent, 4096)));
                if (n > 0)
                    sent += n;
                else
                    QThread::msleep(1);
            }
        });
        MonotonicClock clock;
        const PendingCommand pending
            = StartCommand(*m_chip, protocol::objectListCommand(), expectedLength, clock);
        QThread::msleep(ulong(busyMs));
        const QByteArray got = FinishCommand(*m_chip, pending, clock);
        responder.join();
        QCOMPARE(got.size(), reply.size());
        QVERIFY(got == reply);
    }

    void cablePulledMidReply()
    {
        openLogger();
        std::atomic<bool> closed = false;
        std::thread responder([this, &closed] {
            if (readMaster(m_master, 2) == "L\r") {
                (void)!::write(m_master, "0123456789", 10);
                QThread::msleep(30);
                ::close(m_master); // the device node's other end goes away
                closed = true;
            }
        });
        MonotonicClock clock;
        QElapsedTimer timer;
        timer.start();
        const QByteArray reply = SendCommand(*m_chip, protocol::objectListCommand(), 0, clock);
        responder.join();
        if (closed)
            m_master = -1;
        QVERIFY(timer.elapsed() < 1500);
        QVERIFY(reply.size() <= 10);
        QCOMPARE(reply, QByteArray("0123456789").left(reply.size()));
        // Later calls fail at once instead of hanging.
        timer.restart();
        QVERIFY(SendCommand(*m_chip, protocol::identityCommand(), 17, clock).isEmpty());
        QVERIFY(timer.elapsed() < 1500);
    }
};

QTEST_GUILESS_MAIN(TstTtyD2xx)
#include "tst_ttyd2xx.moc"
