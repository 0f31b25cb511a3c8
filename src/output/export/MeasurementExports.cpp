/*
 * Runs the main window's two export commands and the windowless export behind them. A command asks
 * the SaveFileChooser for a name, completes its extension from the chosen file type and runs
 * SetupReport. For data formats it checks for an empty object list and a missing spreadsheet
 * program, and then prepareAndWrite prepares the report and writes the file. Busy holds the view's
 * busy pointer for its scope. DelayedProgress shows progress only after the delay. Both are undone
 * by their destructors, even when a ThulError leaves.
 */
#include "output/export/MeasurementExports.h"

#include "output/MeasurementReport.h"
#include "store/MeasurementStore.h"

#include <QElapsedTimer>
#include <QFileInfo>

QVector<std::pair<QString, QString>> SaveDialog::fileTypes() const
{
    QVector<std::pair<QString, QString>> out;
    // Titles and patterns alternate: "Text file|*.txt" gives one pair, and an odd trailing title
    // is dropped.
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out.append({ parts[i], parts[i + 1] });
    return out;
}

QString SaveDialog::defaultExtension(int index) const
{
    const auto types = fileTypes();
    if (index < 1 || index > types.size())
        return QString();
    // Only the first of several ';'-separated patterns counts, and the part after its last dot is
    // the extension, so "*.xls" gives "xls".
    QString pattern = types[index - 1].second.section(QLatin1Char(';'), 0, 0);
    return pattern.section(QLatin1Char('.'), -1);
}

QString SaveDialog::withDefaultExtension(const QString& path) const
{
    const QString ext = defaultExtension(filterIndex);
    // A suffix of its own, an empty path, an out-of-range type or a "*" pattern leaves the path as
    // it is.
    if (path.isEmpty() || ext.isEmpty() || ext == u"*" || !QFileInfo(path).suffix().isEmpty())
        return path;
    // "name." counts as a name without an extension.
    return (path.endsWith(QLatin1Char('.')) ? path : path + QLatin1Char('.')) + ext;
}

class MeasurementExports::Busy {
public:
    explicit Busy(ExportView& view)
        : m_view(view)
    {
        m_view.setBusy(true);
    }
    ~Busy() { m_view.setBusy(false); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    ExportView& m_view;
};

DelayedProgress::DelayedProgress(ExportView& view, QString fileName, int delay)
    : m_view(view)
    , m_fileName(std::move(fileName))
    , m_delay(delay)
{
    m_clock.start();
}

DelayedProgress::~DelayedProgress()
{
    if (m_shown)
        m_view.hideProgress();
}

void DelayedProgress::set(double done)
{
    // Before the delay passes, nothing is shown. The first call after it shows the window and sets
    // the bar, and later calls set it only when the whole percent changes.
    const int percent = std::clamp(qRound(done * 100), 0, 100);
    if (!m_shown) {
        if (m_clock.elapsed() < m_delay)
            return;
        m_view.showProgress(m_fileName);
        m_shown = true;
    } else if (percent == m_percent) {
        return;
    }
    m_percent = percent;
    m_view.setProgress(percent);
}

MeasurementExports::MeasurementExports(MeasurementReport& report, MeasurementStore& store,
    SaveFileChooser& chooser, ExportView& view, std::function<QString(int)> phrase,
    std::function<bool()> isExcelExport, std::function<bool()> isOpenOffExport)
    : m_report(report)
    , m_store(store)
    , m_chooser(chooser)
    , m_view(view)
    , m_phrase(std::move(phrase))
    , m_isExcelExport(std::move(isExcelExport))
    , m_isOpenOffExport(std::move(isOpenOffExport))
{
    dlgSavePDF.name = QStringLiteral("dlgSavePDF");
    dlgSavePDF.filter = QStringLiteral("Acrobat Reader|*.pdf");
    dlgSaveExport.name = QStringLiteral("dlgSaveExport");
    dlgSaveExport.filter = DataExportFilter;
}

ExportFormat MeasurementExports::dataFormat(int filterIndex)
{
    SaveDialog types;
    types.filter = DataExportFilter;
    // An out-of-range index gives an empty extension and so falls back to Text; index 2 reads
    // "ods" and gives Ods.
    return exportFormatNamed(types.defaultExtension(filterIndex)).value_or(ExportFormat::Text);
}

void MeasurementExports::btnExportPDFClick()
{
    if (!m_chooser.Execute(dlgSavePDF))
        return;
    const QString path = dlgSavePDF.withDefaultExtension(dlgSavePDF.fileName);
    // A cancelled dialog has already returned, so SetupReport runs only for a chosen name and
    // under the busy pointer.
    Busy busy(m_view);
    m_report.SetupReport();
    prepareAndWrite(ExportFormat::Pdf, path);
}

void MeasurementExports::prepareAndWrite(ExportFormat format, const QString& path)
{
    DelayedProgress progress(m_view, QFileInfo(path).fileName(), m_progressDelay);
    ReportEngine& engine = m_report.frxReport1;
    // Preparation fills the first half of the bar. The callback refers to this local progress, so
    // it is cleared before leaving, on an exception too.
    engine.setProgress([&progress](int, double done) { progress.set(done / 2); });
    PreparedReport pages;
    try {
        pages = m_report.prepareReport();
    } catch (...) {
        engine.setProgress({});
        throw;
    }
    engine.setProgress({});
    const bool spreadsheet = format == ExportFormat::Xls || format == ExportFormat::Ods;
    // Only spreadsheets ask for ΔH/R; the other formats get the default, and extraSheetsFor
    // returns nothing for them anyway.
    const std::optional<ExtraSheets> extra = extraSheetsFor(format, m_report, m_store,
        spreadsheet && m_activationKelvin ? m_activationKelvin() : DefaultActivationKelvin);
    progress.set(0.5);
    writeReport(
        format, pages, path, [&progress](double done) { progress.set(0.5 + done / 2); },
        extra ? &*extra : nullptr);
    progress.set(1);
}

void MeasurementExports::btnExportXLSClick()
{
    if (!m_chooser.Execute(dlgSaveExport))
        return;
    const QString path = dlgSaveExport.withDefaultExtension(dlgSaveExport.fileName);
    {
        // This Busy ends before the checks, so the busy pointer is gone while a phrase dialog is
        // shown.
        Busy busy(m_view);
        m_report.SetupReport();
    }
    if (m_store.FDQfrxObiekty.isEmpty()) {
        m_view.DlgShow(m_phrase(PhraseNoObjects));
        return;
    }
    const ExportFormat format = dataFormat(dlgSaveExport.filterIndex);
    if (format == ExportFormat::Xls && !m_isExcelExport()) {
        m_view.DlgShow(m_phrase(PhraseNoExcel));
        return;
    }
    if (format == ExportFormat::Ods && !m_isOpenOffExport()) {
        m_view.DlgShow(m_phrase(PhraseNoCalc));
        return;
    }
    Busy busy(m_view);
    prepareAndWrite(format, path);
}

std::optional<ExtraSheets> extraSheetsFor(ExportFormat format, MeasurementReport& report,
    MeasurementStore& store, double activationKelvin)
{
    if (format != ExportFormat::Xls && format != ExportFormat::Ods)
        return std::nullopt;
    QVariant scale;
    // The report's TempFF value, read as an integer, sets the scale flag of gatherExtraSheets when
    // it equals 1.
    report.frxUserDataSet1GetValue(QStringLiteral("TempFF"), scale);
    return gatherExtraSheets(
        store.FDConnection1, store.currentDeviceId(), scale.toInt() == 1, activationKelvin);
}

void exportMeasurementReport(MeasurementReport& report, MeasurementStore& store,
    ExportFormat format, const QString& path, const QString& noObjectsMessage,
    const std::function<double()>& activationKelvin)
{
    report.SetupReport();
    // PDF pages are written even with no objects; the data formats need at least one.
    if (format != ExportFormat::Pdf && store.FDQfrxObiekty.isEmpty())
        throw ThulError(noObjectsMessage);
    const PreparedReport pages = report.prepareReport();
    // activationKelvin is called only when given, and only for XLS and ODS.
    const std::optional<ExtraSheets> extra = extraSheetsFor(format, report, store,
        activationKelvin && format != ExportFormat::Pdf && format != ExportFormat::Text
            ? activationKelvin()
            : DefaultActivationKelvin);
    writeReport(format, pages, path, {}, extra ? &*extra : nullptr);
}
