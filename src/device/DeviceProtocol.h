#pragma once

// The logger's command/response protocol: command bytes, reply validity and the decoding of
// every reply field. Pure functions over byte strings; any length and any content is accepted,
// nothing is read past the end of a reply.

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

namespace protocol {

// Line settings and timing the import applies right after opening the channel.
inline constexpr int kLatencyTimerMs = 2;
inline constexpr int kUsbTransferSize = 16;
inline constexpr int kReadTimeoutMs = 5;
inline constexpr int kWriteTimeoutMs = 5;
inline constexpr int kSettlingPauseMs = 100;

inline constexpr char kCarriageReturn = '\r';
inline constexpr char kListEnd = '*';
inline constexpr int kIdentityReplyLength = 17;
inline constexpr int kObjectRecordSize = 25;
inline constexpr int kObjectNameSize = 20;
inline constexpr int kMeasurementRecordSize = 9;
inline constexpr char kDeviceTypeCode[] = "PP KH";

QByteArray identityCommand(); // "I", CR
QByteArray objectListCommand(); // "L", CR
// "M", n, CR; for n = 13, which is itself the CR byte, only "M", CR.
QByteArray measurementCommand(quint8 objectNumber);

// Texts from the logger are 8-bit Windows-1250.
QString decodeDeviceText(QByteArrayView bytes);

// Identity: at least 17 bytes starting with the type code, byte for byte.
bool isValidIdentity(QByteArrayView reply);

struct DeviceIdentity {
    QByteArray serialNumberBytes; // positions 4-11
    QByteArray firmwareBytes; // positions 13-16
    QString serialNumber() const { return decodeDeviceText(serialNumberBytes); }
    QString firmware() const { return decodeDeviceText(firmwareBytes); }
};
// Fields of a valid identity; a reply that is not valid gives empty fields.
DeviceIdentity decodeIdentity(QByteArrayView reply);

// Object-list and measurement replies: not empty and ending in "*".
bool isValidListReply(QByteArrayView reply);

struct ObjectRecord {
    quint8 number = 0;
    QByteArray nameBytes; // up to the first zero byte, at most 20 bytes
    QString name() const { return decodeDeviceText(nameBytes); }
};
int objectRecordCount(QByteArrayView reply); // whole 25-byte records
// Record index of the reply; index must be below objectRecordCount.
ObjectRecord decodeObjectRecord(QByteArrayView reply, int index);
QList<ObjectRecord> decodeObjectList(QByteArrayView reply);

struct MeasurementRecord {
    quint32 number = 0; // 24-bit
    quint16 dateWord = 0;
    quint16 timeWord = 0;
    qint16 rawTemperature = 0; // tenths of a degree Celsius
    QDate date; // null when the date word is not a calendar date
    QTime time; // null when the time word is not a time of day

    bool isValid() const { return date.isValid() && time.isValid(); }
    float temperatureC() const { return float(rawTemperature) / 10.0f; }
    // The logger's own wall-clock time, unconverted. Carried as UTC so that no local
    // daylight-saving rule can move or reject it; the database keeps the fields as they are.
    QDateTime timestamp() const;
};
int measurementRecordCount(QByteArrayView reply); // whole 9-byte records
MeasurementRecord decodeMeasurementRecord(QByteArrayView reply, int index);
QList<MeasurementRecord> decodeMeasurementList(QByteArrayView reply);

// Field rules, usable on their own (and by the simulated logger to build records).
QDate decodeDateWord(quint16 word);
QTime decodeTimeWord(quint16 word);
quint16 encodeDateWord(const QDate& date); // date from 1999 to 2126
quint16 encodeTimeWord(const QTime& time); // seconds rounded down to even
QByteArray encodeMeasurementRecord(
    quint32 number, quint16 dateWord, quint16 timeWord, qint16 rawTemperature);

}
