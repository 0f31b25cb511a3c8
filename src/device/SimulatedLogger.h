#pragma once

// An in-process THUL logger: a model of its objects and measurements, a parser for the three
// commands and a transmitter that releases reply bytes at the line rate (115200 bit/s, 10 bits
// a byte) against the caller's clock. It can be told to misbehave, so that every broken reply
// the import has to survive can be produced on demand.

#include <QByteArray>
#include <QList>
#include <deque>
#include <vector>

struct SimMeasurement {
    quint32 number = 0;
    quint16 dateWord = 0;
    quint16 timeWord = 0;
    qint16 rawTemperature = 0;
};

struct SimObject {
    quint8 number = 0;
    QByteArray name; // Windows-1250 bytes; more than 20 are cut when the list is sent
    QList<SimMeasurement> measurements;
};

struct LoggerModel {
    QByteArray identity; // the whole identity reply
    QList<SimObject> objects;

    // "PP KH" + serial tail (6 characters) + blank + firmware (4 characters) + CR: 17 bytes.
    static QByteArray makeIdentity(const QByteArray& serialTail, const QByteArray& firmware);
    // A logger that has been in use for a few weeks: 12 objects with real names (one of them
    // number 13), a few hundred to a few thousand readings each, two records with an impossible
    // date or time. The same model every time.
    static LoggerModel demo();

    QByteArray objectListReply() const;
    QByteArray measurementReply(quint8 objectNumber) const; // "*" alone for an unknown object
};

enum class LoggerFault {
    None,
    NoAnswer, // the command is swallowed
    CutShort, // only the first half of the reply is sent
    LongPause, // a 150 ms pause in the middle of the reply
    MissingEnd, // the final byte ("*" of a list) is not sent
    Garbage, // noise instead of the reply
    WrongIdentity, // the identity of another device type ("I" only)
    Unplug // half the reply, then the cable is pulled
};

class SimulatedLogger {
public:
    static constexpr int kLineBitsPerSecond = 115200;
    static constexpr int kBitsPerByte = 10;
    static constexpr int kLongPauseMs = 150;

    explicit SimulatedLogger(LoggerModel model);

    LoggerModel& model() { return m_model; }
    const LoggerModel& model() const { return m_model; }

    // command 0 = any command; objectNumber -1 = any object ("M" only). The first matching rule
    // applies; a rule stays until cleared.
    void addFault(LoggerFault fault, char command = 0, int objectNumber = -1);
    void clearFaults() { m_faults.clear(); }
    void setResponseDelayMs(int ms) { m_responseDelayUs = qint64(ms) * 1000; }

    // Bytes from the computer at time nowUs. lineMatches is false when the computer's line
    // settings differ from the logger's: the logger then hears only noise.
    void receive(QByteArrayView bytes, qint64 nowUs, bool lineMatches);
    int available(qint64 nowUs) const;
    QByteArray take(int maxBytes, qint64 nowUs);
    void discardArrived(qint64 nowUs); // what the chip holds so far; bytes in flight still come
    void reset(); // power-on state: nothing pending, parser idle

    bool isUnplugged(qint64 nowUs) const { return m_unplugAtUs >= 0 && nowUs >= m_unplugAtUs; }
    // Commands understood so far, e.g. "I", "L", "M\x0c", "M\r".
    const QList<QByteArray>& commandsHeard() const { return m_heard; }

private:
    struct Fault {
        LoggerFault fault;
        char command;
        int objectNumber;
    };
    LoggerFault faultFor(char command, int objectNumber) const;
    void answer(char command, int objectNumber, qint64 startUs);
    void transmit(const QByteArray& bytes, qint64 startUs, qsizetype pauseAfter = -1);
    static qint64 byteTimeUs(qint64 index);

    LoggerModel m_model;
    QList<Fault> m_faults;
    qint64 m_responseDelayUs = 1000;
    QList<QByteArray> m_heard;

    enum class Parse { Idle, AfterLetter, AfterNumber } m_parse = Parse::Idle;
    char m_letter = 0;
    int m_number = -1;

    std::deque<char> m_out;
    std::deque<qint64> m_arrivalUs;
    qint64 m_unplugAtUs = -1;
    quint32 m_noise = 0x2545F491;
};
