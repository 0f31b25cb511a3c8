/*
 * Runs one logger import from the search to the result message, driving the view, the store and
 * the FTDI channel through the interfaces in the header. ButtonConnectClick is the only entry
 * point; its private helpers show a status line, pump window messages, or store one object's
 * readings. Each failure ends in a status line and a return of -1, while database errors and stop
 * requests are thrown on after the progress window is hidden and the busy pointer cleared. The
 * object loop overlaps the link and the database: the next object's command is started before the
 * current object's readings are stored.
 */
#include "device/LoggerImport.h"

#include "common/ThulDevice.h"
#include "device/DeviceProtocol.h"
#include "localization/LanguageNumber.h"
#include "localization/PluralForms.h"

#include <cmath>

LoggerImport::LoggerImport(tftdichip& FtdiRS, Clock& clock, ImportView& view, ImportStore& store,
    ImportState state, std::function<QString(int)> phrase, std::function<int()> languageNumber)
    : m_ftdi(FtdiRS)
    , m_clock(clock)
    , m_view(view)
    , m_store(store)
    , m_state(state)
    , m_phrase(std::move(phrase))
    , m_languageNumber(std::move(languageNumber))
{
}

// Language numbers 1, 4 and 5 give "read-form count item8-form"; every other number gives "count
// read-form". For example, language 2 with 3 records gives "3 " followed by item 7 in its plural
// form for 3. An empty isoCode falls back to the code derived from the language number.
QString LoggerImport::resultMessage(int languageNumber, int recordsRead, const QString& item7,
    const QString& item8, const QString& isoCode)
{
    const QString code = isoCode.isEmpty() ? isoCodeForLanguageNumber(languageNumber) : isoCode;
    const QString read = pluralForm(item7, recordsRead, code);
    QString count = QString::number(recordsRead);
    if (languageNumber == 1 || languageNumber == 4 || languageNumber == 5)
        return read + QLatin1Char(' ') + count + QLatin1Char(' ')
            + pluralForm(item8, recordsRead, code);
    return count + QLatin1Char(' ') + read;
}

// Spreads the objects over bar positions 60 to 100. For example, 4 objects give a step of 10, so
// index 1 gives 70, and the last index gives 90. 16 objects give a step of 2.5, so index 1 rounds
// 2.5 to 62. The position stays below 100 until the import sets 100 at its end, and no objects
// give 60.
int LoggerImport::objectBarPosition(int index, int objectCount)
{
    if (objectCount <= 0)
        return 60;
    double step = 40.0 / objectCount;
    return 60 + int(std::nearbyint(index * step));
}

void LoggerImport::processMessages()
{
    m_view.processMessages();
    if (m_view.stopRequested())
        throw ImportStopped();
}

// Blocks for FailureDisplayMs, which is 2000. Messages are pumped first so that the label is
// painted before the sleep.
void LoggerImport::showFailure(ImportLabel label)
{
    m_view.setLabelVisible(label, true);
    m_view.processMessages();
    m_clock.sleepMs(FailureDisplayMs);
    m_view.hideProgress();
}

// Used for a reply that fails validation. It replaces the Import line with Error and clears
// FlagaJest, so the logger no longer counts as identified.
int LoggerImport::importFailed()
{
    m_view.setLabelVisible(ImportLabel::Import, false);
    showFailure(ImportLabel::Error);
    m_state.FlagaJest = false;
    m_view.setBusy(false);
    return -1;
}

// Chooses the NoAccess or InUse line from the refusal kind, and the matching phrase item with the
// port filled in for %1.
int LoggerImport::openRefused(const OpenFailure& failure)
{
    const bool denied = failure.refusal == OpenRefusal::AccessDenied;
    m_view.setLabelVisible(ImportLabel::Search, false);
    m_view.setLabelVisible(denied ? ImportLabel::NoAccess : ImportLabel::InUse, true);
    m_view.processMessages();
    m_view.setBusy(false);
    // The explanation stays until the user has read it, in place of the two-second display.
    m_view.showFailureMessage(m_phrase(denied ? AccessDeniedItem : InUseItem).arg(failure.port));
    m_view.hideProgress();
    return -1;
}

int LoggerImport::storeReadings(int objectKey, const QByteArray& measurements)
{
    int stored = 0;
    const int count = protocol::measurementRecordCount(measurements);
    m_store.beginReadings();
    for (int r = 0; r < count; ++r) {
        protocol::MeasurementRecord m = protocol::decodeMeasurementRecord(measurements, r);
        if (!m.isValid())
            continue;
        // Only std::exception is caught here; any other exception leaves the loop and skips
        // commitReadings.
        try {
            m_store.addMeasurement(objectKey, m.timestamp(), m.temperatureC(), int(m.number));
            ++stored;
        } catch (const std::exception&) {
            // One refused measurement is left out; the import goes on.
        }
    }
    // The commit may report readings that were refused only at commit time, so these are taken
    // back off the count added above.
    stored -= m_store.commitReadings();
    return stored;
}

int LoggerImport::ButtonConnectClick()
{
    // 1-3: searching.
    m_view.setLabelVisible(ImportLabel::NoDevice, false);
    // Every status line from an earlier run is hidden, so only Search shows during the search.
    m_view.setLabelVisible(ImportLabel::Import, false);
    m_view.setLabelVisible(ImportLabel::Error, false);
    m_view.setLabelVisible(ImportLabel::NoAccess, false);
    m_view.setLabelVisible(ImportLabel::InUse, false);
    m_view.setLabelVisible(ImportLabel::Search, true);
    m_view.setBar(0);
    m_view.showProgress();
    m_view.processMessages();

    int found = 0;
    try {
        found = FindPPDevices(m_ftdi, m_state.ListaPPDev, m_state.USBPortSerial, m_clock,
            [this] { m_view.processMessages(); });
    } catch (...) {
        m_view.hideProgress();
        throw;
    }
    if (m_view.stopRequested()) {
        m_view.hideProgress();
        throw ImportStopped();
    }
    // Cleared before any outcome, so a failed run never leaves the previous logger marked as
    // identified.
    m_state.FlagaJest = false;
    if (found == 0) {
        m_view.setLabelVisible(ImportLabel::Search, false);
        showFailure(ImportLabel::NoDevice);
        return -1;
    }

    m_view.setBusy(true);
    try {
        // 4-6: opening the logger; no result is tested, a logger that cannot be opened shows up
        // as a missing identity.
        m_state.USBPortSerial = m_state.ListaPPDev[0];
        // Any handle left open from an earlier run is closed before the first listed logger is
        // opened.
        if (m_ftdi.fconnected)
            m_ftdi.closeDevice();
        processMessages();
        // An open failure without a refusal falls through, and the identity check below then
        // reports it as no device.
        if (!m_ftdi.openDeviceBySerial(m_state.USBPortSerial)) {
            // A logger that is there but may not be opened is no missing logger: say why.
            const OpenFailure failure = m_ftdi.api().lastOpenFailure();
            if (failure.refusal != OpenRefusal::None)
                return openRefused(failure);
        }
        m_ftdi.resetDevice();
        m_ftdi.setBaudRate(fBaud115200);
        m_ftdi.setDataCharacteristics(fBits8, fStopBits1, fParityNone);
        m_ftdi.setLatencyTimer(protocol::kLatencyTimerMs);
        m_ftdi.api().setUSBParameters(
            m_ftdi.fhandle, protocol::kUsbTransferSize, protocol::kUsbTransferSize);
        m_ftdi.setFlowControl(fFlowNone, 0, 0);
        m_ftdi.setTimeouts(protocol::kReadTimeoutMs, protocol::kWriteTimeoutMs);
        m_clock.sleepMs(protocol::kSettlingPauseMs);

        // 7-9: identity.
        QByteArray identity = SendCommand(
            m_ftdi, protocol::identityCommand(), protocol::kIdentityReplyLength, m_clock);
        m_view.setLabelVisible(ImportLabel::Search, false);
        processMessages();
        // A bad identity shows NoDevice rather than Error, because nothing has been read yet.
        if (!protocol::isValidIdentity(identity)) {
            showFailure(ImportLabel::NoDevice);
            m_view.setBusy(false);
            return -1;
        }
        m_view.setLabelVisible(ImportLabel::Import, true);
        processMessages();
        m_state.FlagaJest = true;
        protocol::DeviceIdentity id = protocol::decodeIdentity(identity);
        m_state.DevFirmWare = id.firmwareBytes;
        m_view.setIdentity(id.firmware(), id.serialNumber(), m_phrase(3));
        // Given to the store before the first addObject, as ImportStore expects.
        m_store.setLogger(id.serialNumber());
        m_view.setBar(50);

        // 10-12: object list.
        QByteArray list = SendCommand(m_ftdi, protocol::objectListCommand(), 0, m_clock);
        processMessages();
        if (!protocol::isValidListReply(list))
            return importFailed();
        int recordsRead = 0;
        m_view.setBar(60);
        // With no objects, the loop is skipped and the import reports 0 records.
        int k = protocol::objectRecordCount(list);

        // 13-18: objects and their measurements. Each object's readings are stored while the
        // logger sends the next object's reply, which the channel keeps receiving meanwhile: the
        // line then waits for the database only when storing takes longer than a reply.
        // The database still sees each object before its readings, and a reply that fails
        // leaves exactly what the one-by-one order would leave.
        PendingCommand pending;
        // Holds the store key of the object whose measurement reply is pending.
        int key = 0;
        if (k > 0) {
            protocol::ObjectRecord first = protocol::decodeObjectRecord(list, 0);
            key = m_store.addObject(ThulDeviceId, first.number, first.name());
            pending = StartCommand(m_ftdi, protocol::measurementCommand(first.number), 0, m_clock);
        }
        for (int i = 0; i < k; ++i) {
            const QByteArray measurements = FinishCommand(m_ftdi, pending, m_clock);
            m_view.setBar(objectBarPosition(i, k));
            const bool valid = protocol::isValidListReply(measurements);
            // Captured before key is overwritten by the next addObject, so the readings go to the
            // object they belong to.
            const int objectKey = key;
            // A stop asked for meanwhile: the object whose reply is in is stored whole, no next
            // command is sent and no next object added, so nothing is left half-stored.
            if (valid && m_view.stopRequested()) {
                storeReadings(objectKey, measurements);
                throw ImportStopped();
            }
            // The next command is sent before its object is added, so the logger transmits while
            // the database works. A failing reply starts no next command.
            if (valid && i + 1 < k) {
                protocol::ObjectRecord next = protocol::decodeObjectRecord(list, i + 1);
                pending
                    = StartCommand(m_ftdi, protocol::measurementCommand(next.number), 0, m_clock);
                try {
                    key = m_store.addObject(ThulDeviceId, next.number, next.name());
                } catch (...) {
                    recordsRead += storeReadings(objectKey, measurements);
                    throw;
                }
            }
            // The view's own pump is called here, not the throwing processMessages. Because the
            // next object may already be added and its command in flight, a stop is honoured only
            // at the check after that reply arrives.
            m_view.processMessages();
            if (!valid)
                return importFailed();
            recordsRead += storeReadings(objectKey, measurements);
        }

        // 19-23: finishing.
        m_view.setBar(100);
        m_view.refreshLists();
        int language = m_languageNumber();
        m_view.showResult(resultMessage(
            language, recordsRead, m_phrase(7), m_phrase(8), m_isoCode ? m_isoCode() : QString()));
        m_view.setBusy(false);
        m_view.hideProgress();
        return recordsRead;
    } catch (...) {
        m_view.hideProgress();
        m_view.setBusy(false);
        throw;
    }
}
