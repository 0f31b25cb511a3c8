// Arbitrary bytes as a logger reply: every decoder must take them without reading past the end,
// and what it reports must agree with the bytes. The same bytes are also sent to the simulated
// logger as commands and exchanged through SendCommand.
#include "device/DeviceLink.h"
#include "device/DeviceProtocol.h"
#include "device/SimulatedD2xx.h"

#include <cstdlib>
#include <cstring>

using namespace protocol;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void decodeAll(QByteArrayView bytes)
{
    check(isValidListReply(bytes) == (!bytes.isEmpty() && bytes.back() == '*'));
    const DeviceIdentity id = decodeIdentity(bytes);
    if (isValidIdentity(bytes)) {
        check(id.serialNumberBytes == bytes.sliced(3, 8));
        check(id.firmwareBytes == bytes.sliced(12, 4));
        check(id.serialNumber().size() == 8);
    } else {
        check(id.serialNumberBytes.isEmpty() && id.firmwareBytes.isEmpty());
    }

    const QList<ObjectRecord> objects = decodeObjectList(bytes);
    check(objects.size() == bytes.size() / kObjectRecordSize);
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const ObjectRecord& o = objects[i];
        check(o.nameBytes.size() <= kObjectNameSize && !o.nameBytes.contains('\0'));
        check(o.number == quint8(bytes[i * kObjectRecordSize]));
        check(o.name().size() == o.nameBytes.size());
    }

    const QList<MeasurementRecord> readings = decodeMeasurementList(bytes);
    check(readings.size() == bytes.size() / kMeasurementRecordSize);
    for (qsizetype i = 0; i < readings.size(); ++i) {
        const MeasurementRecord& m = readings[i];
        check(m.number <= 0xFFFFFF);
        // Decoding loses nothing: the fields give back the record's bytes.
        check(encodeMeasurementRecord(m.number, m.dateWord, m.timeWord, m.rawTemperature)
            == bytes.sliced(i * kMeasurementRecordSize, kMeasurementRecordSize));
        if (m.isValid()) {
            check(m.date.year() >= 1999 && m.date.year() <= 2126);
            check(encodeDateWord(m.date) == m.dateWord);
            check(encodeTimeWord(m.time) == m.timeWord);
            check(m.timestamp().isValid());
        }
    }
    check(!decodeMeasurementRecord(bytes, int(readings.size())).isValid());
    check(decodeObjectRecord(bytes, -1).nameBytes.isEmpty());
}

void exchange(QByteArrayView bytes)
{
    ManualClock clock;
    SimulatedD2xx d2xx(clock);
    // The demo logger with a handful of readings per object keeps each run short.
    static const LoggerModel model = [] {
        LoggerModel m = LoggerModel::demo();
        for (SimObject& o : m.objects)
            o.measurements.resize(5);
        return m;
    }();
    SimulatedLogger* logger = d2xx.addDevice("PPKH0001", model);
    if (!bytes.isEmpty())
        logger->addFault(LoggerFault(quint8(bytes[0]) % 8), char(bytes.size() > 1 ? bytes[1] : 0));
    tftdichip chip(d2xx);
    chip.openDeviceBySerial("PPKH0001");
    chip.setBaudRate(fBaud115200);
    chip.setDataCharacteristics(fBits8, fStopBits1, fParityNone);
    chip.setTimeouts(kReadTimeoutMs, kWriteTimeoutMs);
    const QByteArray command = bytes.size() > 2 ? bytes.sliced(2).toByteArray() : QByteArray();
    const QByteArray reply = SendCommand(chip, command, 0, clock);
    check(clock.nowMs() < 60'000);
    decodeAll(reply);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Copy into a block of exactly this size so that the sanitizer sees any read past the end.
    char* copy = static_cast<char*>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(copy, data, size);
    const QByteArrayView bytes(copy, qsizetype(size));
    decodeAll(bytes);
    if (size <= 64)
        exchange(bytes);
    std::free(copy);
    return 0;
}
