#pragma once

// A logger on the far side of a pseudo-terminal, shown to the tty back-end as an FTDI device
// (ttyUSB0) in a fake sysfs tree. The back-end talks to a real tty with a real kernel buffer;
// the logger answers at the line rate, or a given number of times faster, from its own thread.

#include "device/SimulatedLogger.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

namespace fakesysfs {
// One USB device under root (a sysfs root) with a ttyUSBn port per interface.
bool addUsbDevice(const QString& root, const QString& usbName, const QByteArray& vendor,
    const QByteArray& serial, const QByteArray& bcd, const QList<int>& ttys,
    bool latencyAttribute = true);
}

class PtyLogger {
public:
    explicit PtyLogger(LoggerModel model, const QByteArray& usbSerial = "PPKH0001");
    ~PtyLogger(); // stops the logger and closes the pseudo-terminal
    PtyLogger(const PtyLogger&) = delete;
    PtyLogger& operator=(const PtyLogger&) = delete;

    bool isValid() const { return m_master >= 0; }
    QString sysfsRoot() const { return m_dir.filePath(QStringLiteral("sys")); }
    QString devRoot() const { return m_dir.filePath(QStringLiteral("dev")); }
    QString devicePath() const { return devRoot() + QStringLiteral("/ttyUSB0"); }
    QString slavePath() const { return m_slavePath; } // the pty the device node points at

    // Before start(): faults, response delay.
    SimulatedLogger& logger() { return m_logger; }
    // Answers from now on, speedUp times faster than the line (1 = 11,520 bytes/s).
    void start(int speedUp = 1);
    void stop();
    // True once the logger pulled its cable (LoggerFault::Unplug): the pty is closed.
    bool unplugged() const { return m_unplugged; }

private:
    void run(int speedUp);

    QTemporaryDir m_dir;
    SimulatedLogger m_logger;
    int m_master = -1;
    QString m_slavePath;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_unplugged = false;
};
