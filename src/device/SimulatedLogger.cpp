/*
 * Builds a fixed demonstration model of a logger's objects and readings, turns it into the
 * identity, object-list and measurement replies, and runs a simulated logger that parses commands
 * byte by byte and queues reply bytes with computed arrival times. receive feeds the parser, which
 * calls answer for each complete command. answer picks the reply, applies the first matching fault
 * rule and passes the bytes to transmit, which appends each byte to m_out and its arrival time to
 * m_arrivalUs at the same index. available and take then release only bytes whose time has come on
 * the caller's clock, and hold back everything from the unplug time on.
 */
#include "device/SimulatedLogger.h"

#include "device/DeviceProtocol.h"

#include <QDateTime>
#include <cmath>
#include <numbers>

namespace {

struct DemoObject {
    quint8 number;
    const char* nameUtf8;
    // Number of readings to generate; it also sets the spacing between them, since all objects
    // span the same period.
    int readings;
    double baseC; // mean temperature
    double dailySwingC; // amplitude of the day/night cycle
};

// A small shop and its back rooms; number 13 is there on purpose (its command is only "M", CR).
constexpr DemoObject kDemoObjects[] = {
    { 1, "Chłodnia 1", 1800, 3.5, 0.8 },
    { 2, "Chłodnia 2", 1650, 4.0, 1.0 },
    { 3, "Mroźnia A", 2400, -19.5, 1.2 },
    { 4, "Magazyn suchy", 600, 17.0, 2.5 },
    { 5, "Kuchnia", 900, 23.0, 3.5 },
    { 6, "Lada chłodnicza", 1200, 5.0, 1.5 },
    { 7, "Szafa serwerowa", 350, 26.0, 1.0 },
    { 8, "Biuro", 500, 21.0, 2.0 },
    { 9, "Piwnica", 250, 11.0, 0.6 },
    { 10, "Szklarnia", 750, 22.0, 8.0 },
    { 11, "Komora dojrzewania 1", 1000, 14.0, 0.5 }, // a name of exactly 20 bytes
    { 13, "Zamrażarka 3", 1400, -21.0, 1.5 },
};

}

QByteArray LoggerModel::makeIdentity(const QByteArray& serialTail, const QByteArray& firmware)
{
    QByteArray id = protocol::kDeviceTypeCode;
    // Pads on the right with '0' to six characters, or cuts a longer tail to six, so the layout is
    // fixed; e.g. "42" becomes "420000".
    id += serialTail.leftJustified(6, '0', true);
    id += ' ';
    // Padded with blanks or cut to four characters; e.g. "2.1" becomes "2.1 ".
    id += firmware.leftJustified(4, ' ', true);
    id += protocol::kCarriageReturn;
    return id;
}

LoggerModel LoggerModel::demo()
{
    LoggerModel model;
    model.identity = makeIdentity("240117", "2.14");
    // A fixed end instant in UTC, so every call yields the same timestamps.
    const QDateTime end(QDate(2024, 3, 22), QTime(9, 30), Qt::UTC);
    const qint64 spanSecs = 5 * 7 * 24 * 3600; // five weeks
    quint32 counter = 1;
    // Seed of a linear congruential generator. It is not reset per object, so the jitter sequence
    // runs on across the table and the whole model repeats exactly.
    quint32 noise = 12345;
    for (const DemoObject& d : kDemoObjects) {
        SimObject object;
        object.number = d.number;
        // Each character becomes one byte: characters found in high take the byte at the same
        // index in highCodes, and any other is narrowed to its low 8 bits, which keeps ASCII
        // unchanged.
        for (const QChar c : QString::fromUtf8(d.nameUtf8)) {
            // Names are stored in Windows-1250; only the characters used above are needed.
            static const QString high = QStringLiteral("łźżńąęśćóŁŹŻŃĄĘŚĆÓ");
            static const char highCodes[]
                = "\xb3\x9f\xbf\xf1\xb9\xea\x9c\xe6\xf3\xa3\x8f\xaf\xd1\xa5\xca\x8c\xc6\xd3";
            const qsizetype at = high.indexOf(c);
            object.name.append(at >= 0 ? highCodes[at] : char(c.unicode()));
        }
        // Readings at a fixed interval, the latest shortly before the end of the period.
        const qint64 interval = spanSecs / d.readings / 2 * 2;
        // Starting interval × readings before end puts the last reading (index readings − 1) one
        // interval before end.
        const QDateTime first = end.addSecs(-interval * d.readings);
        for (int i = 0; i < d.readings; ++i) {
            const QDateTime when = first.addSecs(interval * i);
            // Time of day as an angle. cos is 1 at midnight, so subtracting the swing makes the
            // curve coldest at midnight and warmest at noon.
            const double dayPhase
                = (when.time().msecsSinceStartOfDay() / 86400000.0) * 2 * std::numbers::pi;
            // LCG step with unsigned wraparound. Bits 16 and up, taken modulo 21 and shifted by
            // −10, give −10..10, so jitter is −0.5..+0.5 °C in 0.05 steps.
            noise = noise * 1103515245u + 12345u;
            const double jitter = (int((noise >> 16) % 21) - 10) / 20.0;
            const double celsius = d.baseC - d.dailySwingC * std::cos(dayPhase) + jitter;
            SimMeasurement m;
            // Measurement numbers run on across all objects rather than restarting at 1 for each
            // one.
            m.number = counter++;
            m.dateWord = protocol::encodeDateWord(when.date());
            m.timeWord = protocol::encodeTimeWord(when.time());
            // Tenths of a degree, rounded half away from zero; e.g. −19.47 °C gives lround(−194.7)
            // = −195.
            m.rawTemperature = qint16(std::lround(celsius * 10));
            object.measurements.append(m);
        }
        model.objects.append(object);
    }
    // Two records the logger wrote while its clock was being set: month 0, and hour 25.
    model.objects[2].measurements[100].dateWord &= quint16(~(15u << 5));
    // Keeps the low 11 bits and writes 25 into bits 11..15. Index 6 is object 7 with 350 readings,
    // so record 40 exists.
    model.objects[6].measurements[40].timeWord
        = quint16((25u << 11) | (model.objects[6].measurements[40].timeWord & 0x7FF));
    return model;
}

QByteArray LoggerModel::objectListReply() const
{
    QByteArray reply;
    for (const SimObject& o : objects) {
        // Zero-filled and fixed in size, so a name shorter than kObjectNameSize is followed by
        // zero bytes.
        QByteArray record(protocol::kObjectRecordSize, '\0');
        record[0] = char(o.number);
        // At most kObjectNameSize name bytes are copied, starting at offset 1, just after the
        // object number.
        record.replace(1, qMin<qsizetype>(o.name.size(), protocol::kObjectNameSize),
            o.name.left(protocol::kObjectNameSize));
        record.resize(protocol::kObjectRecordSize);
        // The four trailing bytes carry the logger's own data; any value will do.
        record[21] = char(o.measurements.size() & 0xFF);
        record[22] = char((o.measurements.size() >> 8) & 0xFF);
        reply += record;
    }
    // The end marker follows the last record; with no objects the reply is the marker alone.
    reply += protocol::kListEnd;
    return reply;
}

QByteArray LoggerModel::measurementReply(quint8 objectNumber) const
{
    QByteArray reply;
    for (const SimObject& o : objects) {
        // Only the first object with a matching number is sent; with no match the reply stays
        // empty before the end marker.
        if (o.number != objectNumber)
            continue;
        reply.reserve(o.measurements.size() * protocol::kMeasurementRecordSize + 1);
        for (const SimMeasurement& m : o.measurements)
            reply += protocol::encodeMeasurementRecord(
                m.number, m.dateWord, m.timeWord, m.rawTemperature);
        break;
    }
    reply += protocol::kListEnd;
    return reply;
}

SimulatedLogger::SimulatedLogger(LoggerModel model)
    : m_model(std::move(model))
{
}

void SimulatedLogger::addFault(LoggerFault fault, char command, int objectNumber)
{
    m_faults.append({ fault, command, objectNumber });
}

LoggerFault SimulatedLogger::faultFor(char command, int objectNumber) const
{
    for (const Fault& f : m_faults) {
        // A rule with command 0 matches any command. A rule with objectNumber ≥ 0 matches only "M"
        // with that number, so it never fires for "I" or "L".
        if (f.command != 0 && f.command != command)
            continue;
        if (f.objectNumber >= 0 && (command != 'M' || f.objectNumber != objectNumber))
            continue;
        return f.fault;
    }
    return LoggerFault::None;
}

qint64 SimulatedLogger::byteTimeUs(qint64 index)
{
    // Microseconds until the first index bytes have fully gone out, rounded up; e.g. one byte: 10
    // × 1000000 / 115200 = 86.8, giving 87 µs.
    const qint64 bitsUs = index * kBitsPerByte * 1000000;
    return (bitsUs + kLineBitsPerSecond - 1) / kLineBitsPerSecond;
}

void SimulatedLogger::receive(QByteArrayView bytes, qint64 nowUs, bool lineMatches)
{
    // Once unplugged, nothing sent is heard any more.
    if (isUnplugged(nowUs))
        return;
    if (!lineMatches) {
        // Any half-parsed command is dropped along with the chunk.
        m_parse = Parse::Idle; // framing errors: nothing the logger can make sense of
        return;
    }
    // Every command in this chunk is answered from the moment the whole chunk has arrived, not
    // from the position of its CR.
    const qint64 doneUs = nowUs + byteTimeUs(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char b = bytes[i];
        switch (m_parse) {
        case Parse::Idle:
            // While idle, any byte other than the three command letters is ignored.
            if (b == 'I' || b == 'L' || b == 'M') {
                m_letter = b;
                m_parse = Parse::AfterLetter;
            }
            break;
        case Parse::AfterLetter:
            if (b == protocol::kCarriageReturn) {
                m_parse = Parse::Idle;
                // After "M", a CR is taken as object number 13 and answered at once, because 13 is
                // CR's value. The parser does not wait for a second CR; if one comes, the idle
                // state ignores it.
                answer(m_letter, m_letter == 'M' ? 13 : -1, doneUs + m_responseDelayUs);
            } else if (m_letter == 'M') {
                // Any other byte after "M" is the object number, and a CR must follow.
                m_number = quint8(b);
                m_parse = Parse::AfterNumber;
            } else {
                m_parse = Parse::Idle;
                --i; // look at this byte again as the start of a command
            }
            break;
        case Parse::AfterNumber:
            // Only a CR completes the command. Any other byte is looked at again, now from the
            // idle state.
            m_parse = Parse::Idle;
            if (b == protocol::kCarriageReturn)
                answer('M', m_number, doneUs + m_responseDelayUs);
            else
                --i;
            break;
        }
    }
}

void SimulatedLogger::answer(char command, int objectNumber, qint64 startUs)
{
    QByteArray heard(1, command);
    // Object 13 is recorded as "\r", the form in which it was sent.
    if (command == 'M')
        heard += objectNumber == 13 ? QByteArray("\r") : QByteArray(1, char(objectNumber));
    m_heard.append(heard);

    QByteArray reply;
    switch (command) {
    case 'I':
        reply = m_model.identity;
        break;
    case 'L':
        reply = m_model.objectListReply();
        break;
    default:
        reply = m_model.measurementReply(quint8(objectNumber));
        break;
    }

    switch (faultFor(command, objectNumber)) {
    case LoggerFault::None:
        transmit(reply, startUs);
        break;
    case LoggerFault::NoAnswer:
        break;
    case LoggerFault::CutShort:
        // Integer half; e.g. the 17-byte identity sends 8 bytes.
        transmit(reply.left(reply.size() / 2), startUs);
        break;
    case LoggerFault::LongPause:
        // Every byte from the middle index on arrives kLongPauseMs later.
        transmit(reply, startUs, reply.size() / 2);
        break;
    case LoggerFault::MissingEnd:
        // Drops the last byte: the end marker of a list, or the CR of the identity.
        reply.chop(1);
        transmit(reply, startUs);
        break;
    case LoggerFault::Garbage: {
        QByteArray noise(40, '\0');
        for (char& c : noise) {
            // xorshift32 on member state, so each garbage reply differs from the one before.
            m_noise ^= m_noise << 13;
            m_noise ^= m_noise >> 17;
            m_noise ^= m_noise << 5;
            c = char(m_noise & 0xFF);
        }
        noise[0] = '\xA5'; // never a type code
        if (noise.back() == protocol::kListEnd)
            noise.back() = '\0'; // never a list end
        transmit(noise, startUs);
        break;
    }
    case LoggerFault::WrongIdentity:
        if (command == 'I')
            reply.replace(0, 5, "PP TM");
        transmit(reply, startUs);
        break;
    case LoggerFault::Unplug: {
        transmit(reply.left(reply.size() / 2), startUs);
        // Unplugging 1 µs after the last queued byte lets the half reply arrive and holds back
        // every later byte. With nothing queued, the unplug time is startUs.
        m_unplugAtUs = m_arrivalUs.empty() ? startUs : m_arrivalUs.back() + 1;
        break;
    }
    }
}

void SimulatedLogger::transmit(const QByteArray& bytes, qint64 startUs, qsizetype pauseAfter)
{
    // One UART: a reply starts once the previous one has gone out.
    const qint64 base = m_arrivalUs.empty() ? startUs : qMax(startUs, m_arrivalUs.back());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // With pauseAfter −1, no byte is delayed.
        const qint64 pause = (pauseAfter >= 0 && i >= pauseAfter) ? qint64(kLongPauseMs) * 1000 : 0;
        m_out.push_back(bytes[i]);
        // Byte i arrives once i + 1 byte times have passed since base.
        m_arrivalUs.push_back(base + byteTimeUs(i + 1) + pause);
    }
}

int SimulatedLogger::available(qint64 nowUs) const
{
    int count = 0;
    for (const qint64 at : m_arrivalUs) {
        // Arrival times never decrease, so the first byte not yet due ends the count. Bytes due at
        // or after the unplug time are never released.
        if (at > nowUs || (m_unplugAtUs >= 0 && at >= m_unplugAtUs))
            break;
        ++count;
    }
    return count;
}

QByteArray SimulatedLogger::take(int maxBytes, qint64 nowUs)
{
    // Never more than maxBytes, and never a byte whose time has not come.
    const int count = qMin(maxBytes, available(nowUs));
    QByteArray bytes;
    bytes.reserve(count);
    for (int i = 0; i < count; ++i)
        bytes.append(m_out[std::size_t(i)]);
    // Both deques are cut by the same count, which keeps each byte paired with its arrival time.
    m_out.erase(m_out.begin(), m_out.begin() + count);
    m_arrivalUs.erase(m_arrivalUs.begin(), m_arrivalUs.begin() + count);
    return bytes;
}

// Bytes still in flight stay queued and arrive later as usual.
void SimulatedLogger::discardArrived(qint64 nowUs) { take(available(nowUs), nowUs); }

void SimulatedLogger::reset()
{
    // Faults, heard commands, the unplug time and the noise state survive a reset.
    m_out.clear();
    m_arrivalUs.clear();
    m_parse = Parse::Idle;
}
