#pragma once

#include "output/export/DataExports.h"
#include "output/export/SpreadsheetSheets.h"

#include <QElapsedTimer>
#include <QStringList>
#include <functional>
#include <optional>

class MeasurementReport;
class MeasurementStore;

// A save dialog of the main window (dlgSavePDF, dlgSaveExport): its file types, their default
// extensions, and the last chosen name and type, offered again the next time. Neither dialog
// asks before replacing a file.
struct SaveDialog {
    QString name; // objectName
    QString filter; // "Title|*.ext|Title|*.ext"
    QString fileName; // the last name chosen; empty at first
    int filterIndex = 1; // the selected file type, from 1

    // (title, pattern) pairs of the filter.
    QVector<std::pair<QString, QString>> fileTypes() const;
    // The extension of file type index (from 1), without the dot; empty when out of range.
    QString defaultExtension(int index) const;
    // The name with the extension of the selected file type added when it has none.
    QString withDefaultExtension(const QString& path) const;
};

// Shows a save dialog. On OK it stores the chosen name and file type in the dialog and returns
// true; on Cancel it returns false and leaves the dialog as it was.
class SaveFileChooser {
public:
    virtual ~SaveFileChooser() = default;
    virtual bool Execute(SaveDialog& dialog) = 0;
};

// What the exports tell the user: the information dialog (InfoForm.DlgShow), the busy
// pointer while a file is written, and the progress window of an export that takes a while:
// shown once with the name of the file, the bar (0..100) as the report is prepared (first half)
// and written (second half), hidden at the end, also when the export fails.
class ExportView {
public:
    virtual ~ExportView() = default;
    virtual void DlgShow(const QString& message) = 0;
    virtual void setBusy(bool /*busy*/) { }
    virtual void showProgress(const QString& /*fileName*/) { }
    virtual void setProgress(int /*percent*/) { }
    virtual void hideProgress() { }
};

// The progress window of one long operation: shown only once it has run for the delay, then
// following set(0..1), and hidden with this object whatever the outcome.
class DelayedProgress {
public:
    DelayedProgress(ExportView& view, QString fileName, int delayMs);
    ~DelayedProgress();
    DelayedProgress(const DelayedProgress&) = delete;
    DelayedProgress& operator=(const DelayedProgress&) = delete;
    void set(double done);

private:
    ExportView& m_view;
    QString m_fileName;
    int m_delay;
    QElapsedTimer m_clock;
    bool m_shown = false;
    int m_percent = -1;
};

// The two export commands of the main window. Errors (a missing template, a file that cannot
// be written) leave as ThulError for the application's error box; nothing is shown on success.
class MeasurementExports {
public:
    // Phrase items the commands show.
    static constexpr int PhraseNoExcel = 0; // "Microsoft Office Excel not installed"
    static constexpr int PhraseNoCalc = 1; // "Open Office Calc  not installed"
    static constexpr int PhraseNoObjects = 9; // "No objects to report"

    // phrase: item of the phrase list in the user's language; isExcelExport, isOpenOffExport:
    // the main window's availability flags (read when a command runs).
    MeasurementExports(MeasurementReport& report, MeasurementStore& store, SaveFileChooser& chooser,
        ExportView& view, std::function<QString(int)> phrase, std::function<bool()> isExcelExport,
        std::function<bool()> isOpenOffExport);

    // The file types of dlgSaveExport in English.
    static inline const QString DataExportFilter
        = QStringLiteral("Microsoft Excel|*.xls|Open Office Calc|*.ods|Text file|*.txt");

    SaveDialog dlgSavePDF;
    SaveDialog dlgSaveExport;

    // "Export to PDF": the name, SetupReport, prepare afresh, write the PDF.
    void btnExportPDFClick();
    // "Export data": the name, SetupReport, phrase 9 without marked objects, then by the
    // selected file type: XLS (phrase 0 unless IsExcelExport), ODS (phrase 1 unless
    // IsOpenOffExport) or semicolon text; prepare afresh and write the data rows.
    void btnExportXLSClick();

    // The format of dlgSaveExport's file type index (1 XLS, 2 ODS, 3 text).
    static ExportFormat dataFormat(int filterIndex);

    // How long an export runs before its progress window shows, in milliseconds.
    static constexpr int DefaultProgressDelay = 500;
    void setProgressDelay(int milliseconds) { m_progressDelay = milliseconds; }
    // ΔH/R of the mean kinetic temperature in the XLS and ODS "Summary" sheet, read when an
    // export runs; the default without it.
    void setActivationKelvin(std::function<double()> activationKelvin)
    {
        m_activationKelvin = std::move(activationKelvin);
    }

private:
    class Busy;
    void prepareAndWrite(ExportFormat format, const QString& path);
    MeasurementReport& m_report;
    MeasurementStore& m_store;
    SaveFileChooser& m_chooser;
    ExportView& m_view;
    std::function<QString(int)> m_phrase;
    std::function<bool()> m_isExcelExport;
    std::function<bool()> m_isOpenOffExport;
    int m_progressDelay = DefaultProgressDelay;
    std::function<double()> m_activationKelvin;
};

// What a scheduled export runs without a window (thulctl export): the same preparation as the
// two commands, with the stored language and scale that the report was built with. Data
// formats with no object marked throw ThulError with noObjectsMessage (phrase 9); there is no
// availability test, since the file is written directly.
// XLS and ODS files get the "Summary" and "Readings" sheets after the report's rows, with the
// mean kinetic temperature's ΔH/R from activationKelvin (asked only for them).
void exportMeasurementReport(MeasurementReport& report, MeasurementStore& store,
    ExportFormat format, const QString& path, const QString& noObjectsMessage,
    const std::function<double()>& activationKelvin = {});

// The "Summary" and "Readings" sheets of the report's marked objects, in the scale the report
// shows, for the XLS and ODS formats; none for the others. Throws DatabaseError.
std::optional<ExtraSheets> extraSheetsFor(ExportFormat format, MeasurementReport& report,
    MeasurementStore& store, double activationKelvin);
