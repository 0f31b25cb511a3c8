/*
 * Builds the logger's command strings and turns its replies into typed records without reading
 * past the end of a reply. An identity reply is checked by its length and leading type code before
 * its fields are sliced out. Object-list and measurement replies are cut into whole fixed-size
 * records by integer division, so the trailing "*" and any partial record are ignored. Multi-byte
 * fields are little-endian and read through byteAt and word; the packed date and time words are
 * split by shifts and masks and checked with Qt's validity rules. The encoders pack the same bit
 * layout back, producing records the decoders can read.
 */
#include "device/DeviceProtocol.h"

#include <array>
#include <cstring>

namespace protocol {

namespace {

    // Windows-1250, 0x80-0xFF. The five unassigned bytes map to the C1 control of the same
    // value, as Windows' own conversion does.
    constexpr std::array<char16_t, 128> kWindows1250High { 0x20AC, 0x0081, 0x201A, 0x0083, 0x201E,
        0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122, 0x0161,
        0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104,
        0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0,
        0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
        0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106,
        0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143,
        0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC,
        0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
        0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148,
        0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD,
        0x0163, 0x02D9 };

    // Casting through quint8 makes bytes at or above 0x80 come out as 128-255, not as negative
    // values that would spread into higher bits when shifted or ORed.
    quint8 byteAt(QByteArrayView bytes, qsizetype i) { return quint8(bytes[i]); }

    // Reads the bytes at at and at + 1, low byte first, and the caller must keep at + 1 inside
    // bytes. Example: bytes 0x34, 0x12 give 0x1234.
    quint16 word(QByteArrayView bytes, qsizetype at)
    {
        return quint16(byteAt(bytes, at) | (byteAt(bytes, at + 1) << 8));
    }

}

QByteArray identityCommand() { return QByteArrayLiteral("I\r"); }

QByteArray objectListCommand() { return QByteArrayLiteral("L\r"); }

QByteArray measurementCommand(quint8 objectNumber)
{
    QByteArray command("M");
    // For any other n the byte goes in as it is, so n = 5 gives the three bytes "M", 5, CR. For n
    // = 13 the result is "M", CR rather than "M", CR, CR.
    if (objectNumber != quint8(kCarriageReturn))
        command.append(char(objectNumber));
    command.append(kCarriageReturn);
    return command;
}

// Each byte becomes exactly one QChar, so the reserve is exact. Bytes below 0x80 map to the same
// code point, and the rest index the table at b - 0x80.
QString decodeDeviceText(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const quint8 b = quint8(c);
        text.append(b < 0x80 ? QChar(b) : QChar(kWindows1250High[b - 0x80]));
    }
    return text;
}

bool isValidIdentity(QByteArrayView reply)
{
    const QByteArrayView code(kDeviceTypeCode);
    // The size is tested first, so first() never asks for more bytes than the reply holds. A reply
    // shorter than 17 bytes is rejected even when it starts with the code.
    return reply.size() >= kIdentityReplyLength && reply.first(code.size()) == code;
}

DeviceIdentity decodeIdentity(QByteArrayView reply)
{
    if (!isValidIdentity(reply))
        return {};
    // The slices are zero-based: bytes 3-10 hold the serial number and bytes 12-15 the firmware.
    // Byte 11 and everything from byte 16 on are not read. The validity check guarantees at least
    // 17 bytes, so both slices are in range.
    return { reply.sliced(3, 8).toByteArray(), reply.sliced(12, 4).toByteArray() };
}

// A reply that is only "*" counts as valid and yields zero records.
bool isValidListReply(QByteArrayView reply) { return !reply.isEmpty() && reply.back() == kListEnd; }

// Integer division drops the trailing "*" and any partial record. Example: two records plus "*" is
// 51 bytes, and 51 / 25 = 2.
int objectRecordCount(QByteArrayView reply) { return int(reply.size() / kObjectRecordSize); }

ObjectRecord decodeObjectRecord(QByteArrayView reply, int index)
{
    // An index out of range returns a default record (number 0, empty name) instead of slicing
    // outside the reply.
    if (index < 0 || index >= objectRecordCount(reply))
        return {};
    const QByteArrayView record
        = reply.sliced(qsizetype(index) * kObjectRecordSize, kObjectRecordSize);
    // Byte 0 is the object number and bytes 1-20 are the name field; bytes 21-24 of the record are
    // not read.
    const QByteArrayView field = record.sliced(1, kObjectNameSize);
    const auto* zero
        = static_cast<const char*>(std::memchr(field.data(), 0, std::size_t(field.size())));
    // memchr ends the name at the first zero byte, and a field with no zero byte keeps all 20
    // bytes.
    const qsizetype length = zero ? zero - field.data() : field.size();
    return { byteAt(record, 0), field.first(length).toByteArray() };
}

QList<ObjectRecord> decodeObjectList(QByteArrayView reply)
{
    QList<ObjectRecord> records;
    const int count = objectRecordCount(reply);
    records.reserve(count);
    for (int i = 0; i < count; ++i)
        records.append(decodeObjectRecord(reply, i));
    return records;
}

QDate decodeDateWord(quint16 word)
{
    // Bits 9-15 hold the year counted from 1999 (0 is 1999, 127 is 2126), bits 5-8 the month and
    // bits 0-4 the day. A month field of 0 or 13-15, or a day of 0, fails the check below and
    // gives a null QDate.
    const int year = 1999 + (word >> 9);
    const int month = (word >> 5) & 15;
    const int day = word & 31;
    // QDate::isValid applies the Gregorian calendar, leap years included.
    if (!QDate::isValid(year, month, day))
        return {};
    return QDate(year, month, day);
}

QTime decodeTimeWord(quint16 word)
{
    // Bits 11-15 hold the hours, bits 5-10 the minutes and bits 0-4 half the seconds. Example: (13
    // << 11) | (45 << 5) | 15 = 28079 decodes to 13:45:30. An hours field of 24-31 or a minutes
    // field of 60-63 gives a null QTime.
    const int hours = word >> 11;
    const int minutes = (word >> 5) & 63;
    const int seconds = 2 * (word & 31);
    if (!QTime::isValid(hours, minutes, seconds))
        return {};
    return QTime(hours, minutes, seconds);
}

quint16 encodeDateWord(const QDate& date)
{
    // Packs the fields in the layout decodeDateWord reads, so a date in the header's range decodes
    // back to itself.
    return quint16(((date.year() - 1999) << 9) | (date.month() << 5) | date.day());
}

quint16 encodeTimeWord(const QTime& time)
{
    // Dividing the seconds by 2 drops an odd second. Example: 13:45:31 stores 15 in the low bits
    // and decodes as 13:45:30.
    return quint16((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
}

QByteArray encodeMeasurementRecord(
    quint32 number, quint16 dateWord, quint16 timeWord, qint16 rawTemperature)
{
    const quint16 t = quint16(rawTemperature);
    // The layout is little-endian: bytes 0-2 hold the low 24 bits of number (its top byte is not
    // stored), bytes 3-4 the date word, bytes 5-6 the time word and bytes 7-8 the temperature.
    // Going through quint16 keeps the two's-complement bits of a negative temperature, so -25
    // becomes 0xFFE7 and is stored as 0xE7, 0xFF.
    const char bytes[kMeasurementRecordSize] = { char(number & 0xFF), char((number >> 8) & 0xFF),
        char((number >> 16) & 0xFF), char(dateWord & 0xFF), char(dateWord >> 8),
        char(timeWord & 0xFF), char(timeWord >> 8), char(t & 0xFF), char(t >> 8) };
    return QByteArray(bytes, kMeasurementRecordSize);
}

QDateTime MeasurementRecord::timestamp() const
{
    // A record whose date or time failed to decode gives a null QDateTime, not one built from null
    // parts.
    if (!isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

int measurementRecordCount(QByteArrayView reply)
{
    // Example: a 28-byte reply (three records plus "*") gives 3.
    return int(reply.size() / kMeasurementRecordSize);
}

MeasurementRecord decodeMeasurementRecord(QByteArrayView reply, int index)
{
    // The default record has a null date and time, so its isValid is false.
    if (index < 0 || index >= measurementRecordCount(reply))
        return {};
    const QByteArrayView r
        = reply.sliced(qsizetype(index) * kMeasurementRecordSize, kMeasurementRecordSize);
    MeasurementRecord m;
    // The three bytes are assembled low byte first, so the result is always below 2^24.
    m.number = quint32(byteAt(r, 0)) | (quint32(byteAt(r, 1)) << 8) | (quint32(byteAt(r, 2)) << 16);
    m.dateWord = word(r, 3);
    m.timeWord = word(r, 5);
    // Reading the unsigned word as qint16 restores the sign: 0xFFE7 comes back as -25, which
    // temperatureC turns into -2.5 °C.
    m.rawTemperature = qint16(word(r, 7));
    // The raw words are kept next to the decoded fields, so a record whose words fail to decode
    // still carries its original values.
    m.date = decodeDateWord(m.dateWord);
    m.time = decodeTimeWord(m.timeWord);
    return m;
}

QList<MeasurementRecord> decodeMeasurementList(QByteArrayView reply)
{
    QList<MeasurementRecord> records;
    const int count = measurementRecordCount(reply);
    records.reserve(count);
    // Every whole record is decoded whether valid or not, and callers filter with isValid.
    for (int i = 0; i < count; ++i)
        records.append(decodeMeasurementRecord(reply, i));
    return records;
}

}
