// The logger's protocol as pure functions: commands, reply validity, record decoding, and
// robustness against whatever bytes arrive.
#include "device/DeviceProtocol.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace protocol;

namespace {
// Decodes a hex text into raw bytes, so each expected command or record is written as the exact
// bytes it holds.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// Builds one object-list record: byte 0 holds the number, the name field starts at byte 1, and the
// other bytes are zero apart from two marker bytes.
QByteArray objectRecord(quint8 number, const QByteArray& nameField)
{
    QByteArray r(kObjectRecordSize, '\0');
    r[0] = char(number);
    // replace grows the array when nameField reaches past the record's end, so the resize that
    // follows cuts it back to exactly one record.
    r.replace(1, nameField.size(), nameField);
    r.resize(kObjectRecordSize);
    r[21] = '\x7F'; // uninterpreted bytes
    // Puts a '*' inside the record; since objectList expects the full record count, decoding must
    // not stop at a star that is not the reply's last byte.
    r[24] = '*';
    return r;
}
}

class TstDeviceProtocol : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs an object number with the exact bytes measurementCommand must return; 13 is
    // the one number that gets no number byte, and the others put the number between the two outer
    // bytes, including 0, 255 and 0x49, which equals the first byte of identityCommand.
    void commands_data()
    {
        QTest::addColumn<int>("object");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("13 is only M CR") << 13 << hex("4d0d");
        QTest::newRow("12") << 12 << hex("4d0c0d");
        QTest::newRow("0") << 0 << hex("4d000d");
        QTest::newRow("255") << 255 << hex("4dff0d");
        QTest::newRow("'I' as a number") << 0x49 << hex("4d490d");
    }

    void commands()
    {
        QFETCH(int, object);
        QFETCH(QByteArray, bytes);
        QCOMPARE(measurementCommand(quint8(object)), bytes);
    }

    void fixedCommands()
    {
        QCOMPARE(identityCommand(), hex("490d"));
        QCOMPARE(objectListCommand(), hex("4c0d"));
    }

    // Rows show which parts of an identity reply count: at least 17 bytes and an upper-case 'PP
    // KH' start with its blank; the bytes after that start are not checked, as the zero-filled row
    // shows, and the 16-byte row is the valid reply without its final CR.
    void identityValidity_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("valid");
        QTest::newRow("17 bytes") << QByteArray("PP KH240117 2.14\r") << true;
        QTest::newRow("longer") << QByteArray("PP KH240117 2.14\r\nxyz") << true;
        QTest::newRow("zero bytes inside")
            << QByteArray("PP KH\0\0\0\0\0\0\0\0\0\0\0\0", 17) << true;
        QTest::newRow("16 bytes") << QByteArray("PP KH240117 2.14") << false;
        QTest::newRow("lower case") << QByteArray("pp kh240117 2.14\r") << false;
        QTest::newRow("no blank") << QByteArray("PPKH2401172.14\r\r\r") << false;
        QTest::newRow("other type") << QByteArray("PP TM240117 2.14\r") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void identityValidity()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, valid);
        QCOMPARE(isValidIdentity(reply), valid);
        // decodeIdentity is called even on invalid replies, and an empty serial number is how it
        // refuses them, so emptiness must match invalidity row by row.
        const DeviceIdentity id = decodeIdentity(reply);
        QCOMPARE(id.serialNumberBytes.isEmpty(), !valid);
    }

    void identityFields()
    {
        // Byte 11 is '#' instead of a blank, yet both fields decode, so the serial comes from
        // bytes 3 to 10 and the firmware from bytes 12 to 15 without the separator being looked
        // at.
        const DeviceIdentity id = decodeIdentity("PP KH240117#2.14\r");
        QCOMPARE(id.serialNumberBytes, QByteArray("KH240117"));
        QCOMPARE(id.firmwareBytes, QByteArray("2.14"));
        QCOMPARE(id.serialNumber(), QStringLiteral("KH240117"));
        QCOMPARE(id.firmware(), QStringLiteral("2.14"));
    }

    // A list reply is valid only when its last byte is '*'; a star earlier does not count, and the
    // bytes before the star need not fill whole records.
    void listValidity_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("star alone") << QByteArray("*") << true;
        QTest::newRow("no star") << QByteArray("abc") << false;
        QTest::newRow("star inside only") << QByteArray("a*c") << false;
        QTest::newRow("uneven records") << QByteArray(31, 'x') + '*' << true;
    }

    void listValidity()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, valid);
        QCOMPARE(isValidListReply(reply), valid);
    }

    void objectList_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("star only") << QByteArray("*") << QList<int>() << QStringList();
        // The name fills all 20 bytes of the field with no zero, so the decoded name ends at the
        // field's end.
        QTest::newRow("name of 20 bytes") << objectRecord(7, "ABCDEFGHIJKLMNOPQRST")
                + '*' << QList<int> { 7 } << QStringList { "ABCDEFGHIJKLMNOPQRST" };
        // A zero in the first name byte gives an empty name even though text follows it.
        QTest::newRow("empty name") << objectRecord(200, QByteArray("\0Hidden", 7)) + '*'
                                    << QList<int> { 200 } << QStringList { "" };
        // The name ends at the first zero byte, so the text after it is ignored.
        QTest::newRow("zero ends the name") << objectRecord(3, QByteArray("Bar\0Foo", 7)) + '*'
                                            << QList<int> { 3 } << QStringList { "Bar" };
        // Name bytes are decoded as Windows-1250, so the expected text holds Polish letters rather
        // than Latin-1 ones.
        QTest::newRow("Windows-1250") << objectRecord(13, "Ch\xb3odnia \x9f\xbf\xa5") + '*'
                                      << QList<int> { 13 } << QStringList { "Chłodnia źżĄ" };
        // Two whole records are followed by 12 bytes and the star; the partial record is dropped,
        // so both the count and the decoded list give 2.
        QTest::newRow("two and a half")
            << objectRecord(1, "One") + objectRecord(2, "Two") + QByteArray(12, 'z') + '*'
            << QList<int> { 1, 2 } << QStringList { "One", "Two" };
    }

    void objectList()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QList<int>, numbers);
        QFETCH(QStringList, names);
        const QList<ObjectRecord> records = decodeObjectList(reply);
        // objectRecordCount and decodeObjectList must agree, and each name's raw bytes stay within
        // the name field's size.
        QCOMPARE(objectRecordCount(reply), numbers.size());
        QCOMPARE(records.size(), numbers.size());
        for (int i = 0; i < records.size(); ++i) {
            QCOMPARE(int(records[i].number), numbers[i]);
            QCOMPARE(records[i].name(), names[i]);
            QVERIFY(records[i].nameBytes.size() <= kObjectNameSize);
        }
    }

    void workedExample()
    {
        // Traced: bytes 0–2 read little-endian give number 5; bytes 3–4 give date word 0x30FB,
        // whose top 7 bits are 24 years after 1999 (2023), next 4 bits month 7, low 5 bits day 27;
        // bytes 5–6 give 0x746A: hour 14, minute 35, 10 half-seconds (20 s); bytes 7–8 give 0x00EA
        // = 234 tenths, so 23.4.
        const MeasurementRecord m = decodeMeasurementRecord(hex("050000fb306a74ea00"), 0);
        QCOMPARE(m.number, 5u);
        QCOMPARE(m.dateWord, quint16(0x30FB));
        QCOMPARE(m.timeWord, quint16(0x746A));
        QCOMPARE(m.date, QDate(2023, 7, 27));
        QCOMPARE(m.time, QTime(14, 35, 20));
        QVERIFY(m.isValid());
        QCOMPARE(m.temperatureC(), 23.4f);
        // The timestamp joins the decoded date and time in UTC.
        QCOMPARE(m.timestamp(), QDateTime(QDate(2023, 7, 27), QTime(14, 35, 20), Qt::UTC));
    }

    // Temperature is a signed little-endian 16-bit count of tenths: C9 FF reads as 0xFFC9 = -55,
    // so -5.5; the extremes 0x7FFF and 0x8000 give 3276.7 and -3276.8.
    void temperatures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<float>("celsius");
        QTest::newRow("C9 FF") << hex("c9ff") << -5.5f;
        QTest::newRow("zero") << hex("0000") << 0.0f;
        QTest::newRow("largest positive") << hex("ff7f") << 3276.7f;
        QTest::newRow("most negative") << hex("0080") << -3276.8f;
        QTest::newRow("minus a tenth") << hex("ffff") << -0.1f;
    }

    void temperatures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(float, celsius);
        // The prefix fills the number, date and time, so the row's two bytes land at offsets 7 and
        // 8, where the temperature is read.
        const MeasurementRecord m = decodeMeasurementRecord(hex("010203fb306a74") + bytes, 0);
        QCOMPARE(m.temperatureC(), celsius);
    }

    // The number is three little-endian bytes read without sign: 01 02 03 gives 0x030201, and all
    // ones gives 16777215.
    void numberIs24Bit()
    {
        QCOMPARE(decodeMeasurementRecord(hex("fffffffb306a74ea00"), 0).number, 16777215u);
        QCOMPARE(decodeMeasurementRecord(hex("010203fb306a74ea00"), 0).number, 0x030201u);
    }

    // The year field has 7 bits counting from 1999, the month 4 bits and the day 5 bits; rows
    // cover both ends of the range, the leap rules for 2000, 2023, 2024 and 2100, and month or day
    // values the fields can hold but the calendar cannot.
    void dateWords_data()
    {
        QTest::addColumn<int>("years");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDate>("date");
        QTest::newRow("first possible") << 0 << 1 << 1 << QDate(1999, 1, 1);
        QTest::newRow("last possible") << 127 << 12 << 31 << QDate(2126, 12, 31);
        QTest::newRow("leap day 2024") << 25 << 2 << 29 << QDate(2024, 2, 29);
        QTest::newRow("leap day 2000") << 1 << 2 << 29 << QDate(2000, 2, 29);
        QTest::newRow("no leap day 2023") << 24 << 2 << 29 << QDate();
        QTest::newRow("no leap day 2100") << 101 << 2 << 29 << QDate();
        QTest::newRow("30 February") << 25 << 2 << 30 << QDate();
        QTest::newRow("31 April") << 25 << 4 << 31 << QDate();
        QTest::newRow("month 0") << 25 << 0 << 10 << QDate();
        QTest::newRow("month 13") << 25 << 13 << 10 << QDate();
        QTest::newRow("month 15") << 25 << 15 << 10 << QDate();
        QTest::newRow("day 0") << 25 << 6 << 0 << QDate();
    }

    void dateWords()
    {
        QFETCH(int, years);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(QDate, date);
        // Packs the word as decoding reads it, e.g. years 25, month 2, day 29 gives 12800 + 64 +
        // 29 = 12893.
        const quint16 word = quint16((years << 9) | (month << 5) | day);
        QCOMPARE(decodeDateWord(word), date);
        // A record carrying an impossible date must decode as invalid, so the record's validity
        // follows the date's.
        QByteArray record = encodeMeasurementRecord(1, word, encodeTimeWord(QTime(12, 0)), 100);
        QCOMPARE(decodeMeasurementRecord(record, 0).isValid(), date.isValid());
        // The round trip through encodeDateWord is checked only for real dates; for the others
        // only decoding is tested.
        if (date.isValid())
            QCOMPARE(encodeDateWord(date), word);
    }

    // Time word: hour in bits 11–15, minute in bits 5–10, seconds halved in bits 0–4; field value
    // 29 gives 58 s, while 30 or 31 would mean 60 or 62 s and are refused.
    void timeWords_data()
    {
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("halfSeconds");
        QTest::addColumn<QTime>("time");
        QTest::newRow("midnight") << 0 << 0 << 0 << QTime(0, 0, 0);
        QTest::newRow("last") << 23 << 59 << 29 << QTime(23, 59, 58);
        QTest::newRow("hour 24") << 24 << 0 << 0 << QTime();
        QTest::newRow("hour 31") << 31 << 0 << 0 << QTime();
        QTest::newRow("minute 60") << 10 << 60 << 0 << QTime();
        QTest::newRow("minute 63") << 10 << 63 << 0 << QTime();
        QTest::newRow("seconds field 30") << 10 << 10 << 30 << QTime();
        QTest::newRow("seconds field 31") << 10 << 10 << 31 << QTime();
    }

    void timeWords()
    {
        QFETCH(int, hours);
        QFETCH(int, minutes);
        QFETCH(int, halfSeconds);
        QFETCH(QTime, time);
        const quint16 word = quint16((hours << 11) | (minutes << 5) | halfSeconds);
        QCOMPARE(decodeTimeWord(word), time);
        // The date is fixed to a valid one, so only the time word decides the record's validity.
        QByteArray record = encodeMeasurementRecord(1, encodeDateWord(QDate(2024, 1, 1)), word, 0);
        const MeasurementRecord m = decodeMeasurementRecord(record, 0);
        QCOMPARE(m.isValid(), time.isValid());
        QCOMPARE(m.timestamp().isValid(), time.isValid());
    }

    // Two 9-byte records are followed by 3 leftover bytes and the star, and only whole records
    // count; the second time word 0x746B has half-second field 11, so 22 s.
    void measurementList()
    {
        const QByteArray a = hex("050000fb306a74ea00");
        const QByteArray b = hex("060000fb306b74c9ff");
        const QByteArray reply = a + b + QByteArray("\x01\x02\x03*", 4);
        QCOMPARE(measurementRecordCount(reply), 2);
        const QList<MeasurementRecord> list = decodeMeasurementList(reply);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[1].number, 6u);
        QCOMPARE(list[1].time, QTime(14, 35, 22));
        QCOMPARE(list[1].temperatureC(), -5.5f);
        // A bare star is a valid reply with no records.
        QCOMPARE(decodeMeasurementList("*").size(), 0);
    }

    // An index past the data, a negative index, or a reply one byte short of a record each yield a
    // default record: number 0, not valid, empty name.
    void indexOutsideReplyGivesEmptyRecord()
    {
        const QByteArray one = hex("050000fb306a74ea00");
        QCOMPARE(decodeMeasurementRecord(one, 1).number, 0u);
        QVERIFY(!decodeMeasurementRecord(one, -1).isValid());
        QVERIFY(!decodeMeasurementRecord(one.left(8), 0).isValid());
        QCOMPARE(decodeObjectRecord("*", 0).nameBytes, QByteArray());
    }

    // Covers the euro sign at 0x80 and letters above 0x80; a byte the code page leaves unassigned
    // becomes the code point with the same value.
    void windows1250_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("Biuro 2") << QStringLiteral("Biuro 2");
        QTest::newRow("polish") << QByteArray("\xa3\xf3\x64\x9f") << QStringLiteral("Łódź");
        QTest::newRow("czech") << QByteArray("\x8a\x9e\xe8") << QStringLiteral("Šžč");
        QTest::newRow("euro and degree") << QByteArray("\x80\xb0") << QStringLiteral("€°");
        QTest::newRow("unassigned byte") << QByteArray("\x81") << QString(QChar(0x81));
    }

    void windows1250()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decodeDeviceText(bytes), text);
    }

    // Every length from 0 to 60 with random content, plus all-ones and all-zeros: decoding
    // never fails and never yields more records than whole records fit.
    void arbitraryBytes()
    {
        // A fixed seed makes every run test the same random bytes, so a failure can be repeated.
        QRandomGenerator random(4711);
        for (int length = 0; length <= 60; ++length) {
            for (int fill = 0; fill < 3; ++fill) {
                QByteArray bytes(length, fill == 0 ? '\0' : '\xff');
                if (fill == 2)
                    for (char& c : bytes)
                        c = char(random.bounded(256));
                // Integer division gives the number of whole records, e.g. 60 bytes over the
                // 9-byte measurement record gives 6.
                QCOMPARE(decodeObjectList(bytes).size(), length / kObjectRecordSize);
                QCOMPARE(decodeMeasurementList(bytes).size(), length / kMeasurementRecordSize);
                for (const ObjectRecord& o : decodeObjectList(bytes))
                    QVERIFY(o.nameBytes.size() <= kObjectNameSize);
                const DeviceIdentity id = decodeIdentity(bytes);
                // A decoded identity has either no serial number or one of exactly 8 bytes.
                QVERIFY(id.serialNumberBytes.isEmpty() || id.serialNumberBytes.size() == 8);
                // The results of these two calls are not checked; the test only requires that they
                // return on any input.
                isValidListReply(bytes);
                decodeDeviceText(bytes);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TstDeviceProtocol)
#include "tst_deviceprotocol.moc"
