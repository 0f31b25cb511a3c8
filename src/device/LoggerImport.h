#pragma once

// "START": reads the whole logger into the database. The windows, the database and the phrase
// list are reached through the small interfaces below, so that the import runs the same against
// the real windows and against a test's recorder.

#include "device/Clock.h"
#include "device/DeviceLink.h"
#include "device/FTDIchip.h"

#include <QDateTime>
#include <QString>
#include <exception>
#include <functional>

// The status lines of the progress window. NoAccess and InUse: a logger was found but its port
// may not be opened by this user, or another program holds it.
enum class ImportLabel { Search, NoDevice, Import, Error, NoAccess, InUse };

class ImportView {
public:
    virtual ~ImportView() = default;
    virtual void setLabelVisible(ImportLabel label, bool visible) = 0;
    virtual void setBar(int position) = 0;
    virtual void showProgress() = 0; // not modal, returns at once
    virtual void hideProgress() = 0;
    virtual void processMessages() = 0;
    virtual void setBusy(bool busy) = 0;
    // Captions of the identity labels, set in this order: firmware, serial number, device name.
    virtual void setIdentity(
        const QString& firmware, const QString& serialNumber, const QString& name)
        = 0;
    // The result message, modal.
    virtual void showResult(const QString& message) = 0;
    // A failure the user has to act on, explained; modal like the result message.
    virtual void showFailureMessage(const QString& message) { showResult(message); }
    // Both lists re-read with the sort in force.
    virtual void refreshLists() = 0;
    // True once the user or the system has asked the import to stop (closing the window, a
    // termination signal). Asked at points where nothing is half-stored.
    virtual bool stopRequested() const { return false; }
};

// Thrown when the import stops at a safe point on request: every object stored so far is
// complete and committed, the progress window is hidden and the pointer normal.
class ImportStopped : public std::exception {
public:
    const char* what() const noexcept override { return "The import was stopped."; }
};

// The two import procedures. addObject returns the object's key, committed; an error it raises
// ends the import. An error of addMeasurement leaves that one measurement out. One object's
// readings are stored between beginReadings and commitReadings and committed together before the
// next object is asked for: a commit per reading would cost as much time as the link itself.
class ImportStore {
public:
    virtual ~ImportStore() = default;
    virtual int addObject(int deviceId, int objectNumber, const QString& name) = 0;
    // The serial number of the logger being read, before its first object.
    virtual void setLogger(const QString& serialNumber) { Q_UNUSED(serialNumber); }
    virtual void beginReadings() { }
    virtual void addMeasurement(int objectKey, const QDateTime& when, float celsius, int number)
        = 0;
    // Returns how many of the readings added since beginReadings() were refused after all (a
    // store that sends them in blocks learns that only then).
    virtual int commitReadings() { return 0; }
};

// The main window's device state that the import reads and writes.
struct ImportState {
    QByteArray& USBPortSerial;
    bool& FlagaJest;
    QByteArray& DevFirmWare;
    PPDeviceList& ListaPPDev;
};

class LoggerImport {
public:
    static constexpr int FailureDisplayMs = 2000;
    // Phrase-list items explaining a refused open; %1 is the device node.
    static constexpr int AccessDeniedItem = 10;
    static constexpr int InUseItem = 11;

    LoggerImport(tftdichip& FtdiRS, Clock& clock, ImportView& view, ImportStore& store,
        ImportState state, std::function<QString(int)> phrase, std::function<int()> languageNumber);

    // Runs one import. Returns the records read, or -1 when the import failed with a status
    // line. An error raised by the database (other than for one measurement) hides the progress
    // window, turns the pointer normal and is thrown on.
    int ButtonConnectClick();

    // The language whose plural forms the result message takes; without it, that of the
    // language number. A language file may be for a language the number does not know.
    void setLanguageCode(std::function<QString()> isoCode) { m_isoCode = std::move(isoCode); }

    // The result message in the word order of the language number, items 7 and 8 in the form
    // that goes with the count (isoCode empty: the language number's).
    static QString resultMessage(int languageNumber, int recordsRead, const QString& item7,
        const QString& item8, const QString& isoCode = QString());
    // 60 + round(i * step), halves to even.
    static int objectBarPosition(int index, int objectCount);

private:
    void showFailure(ImportLabel label);
    // Lets window messages run, then stops the import if that was asked for meanwhile.
    void processMessages();
    int importFailed();
    int openRefused(const OpenFailure& failure);
    // Stores the valid readings of one measurement reply; returns how many were stored.
    int storeReadings(int objectKey, const QByteArray& measurements);

    tftdichip& m_ftdi;
    Clock& m_clock;
    ImportView& m_view;
    ImportStore& m_store;
    ImportState m_state;
    std::function<QString(int)> m_phrase;
    std::function<int()> m_languageNumber;
    std::function<QString()> m_isoCode;
};
