/*
 * Chooses how a prepared report is written to a file in PDF, XLS, ODS or semicolon text format. It
 * also keeps a table of each format's name, title, file filter and suffix. From that table it
 * builds ReportExport entries, whose write callbacks call writeReport for their format. A
 * plain-text entry asks for options before it writes.
 */
#include "output/export/DataExports.h"

#include "output/MeasurementReport.h"
#include "output/export/DataGrid.h"
#include "output/export/ExportInfo.h"
#include "output/export/OdsWriter.h"
#include "output/export/SemicolonText.h"
#include "output/export/XlsWriter.h"
#include "output/report/ReportPainter.h"

// PDF progress is passed on as the fraction page / pages. The lambda holds progress by reference,
// so it is valid only while writePdf runs.
void writePdfDocument(
    const PreparedReport& report, const QString& path, const WriteProgress& progress)
{
    ReportPainter::PdfOptions options;
    if (progress)
        options.progress = [&progress](int page, int pages) { progress(double(page) / pages); };
    options.title = reportTitle(report);
    options.creator = ExportInfo::generator();
    ReportPainter::writePdf(report, path, options);
}

void writeReport(ExportFormat format, const PreparedReport& report, const QString& path,
    const WriteProgress& progress, const ExtraSheets* extra)
{
    // A value outside the four cases writes nothing.
    switch (format) {
    case ExportFormat::Pdf:
        writePdfDocument(report, path, progress);
        return;
    case ExportFormat::Xls:
        XlsWriter::write(report, path, extra);
        return;
    case ExportFormat::Ods:
        OdsWriter::write(report, path, extra);
        return;
    case ExportFormat::Text:
        SemicolonText::write(report, path);
        return;
    }
}

namespace {

constexpr ExportFormatInfo Formats[] = {
    { ExportFormat::Pdf, "pdf", "PDF file", "Acrobat Reader (*.pdf)", "pdf" },
    { ExportFormat::Xls, "xls", "Excel workbook", "Microsoft Excel (*.xls)", "xls" },
    { ExportFormat::Ods, "ods", "OpenDocument spreadsheet", "Open Office Calc (*.ods)", "ods" },
    { ExportFormat::Text, "txt", "Semicolon-separated text", "Text file (*.txt)", "txt" },
};

ReportExport entry(ExportFormat format)
{
    const ExportFormatInfo& info = exportFormatInfo(format);
    ReportExport e;
    e.title = QString::fromUtf8(info.title);
    e.filter = QString::fromUtf8(info.filter);
    e.suffix = QString::fromUtf8(info.suffix);
    // Only the format, report and path are passed, so these entries report no progress and add no
    // extra sheets.
    e.write = [format](const PreparedReport& report, const QString& path) {
        writeReport(format, report, path);
    };
    return e;
}

}

std::span<const ExportFormatInfo> exportFormats() { return Formats; }

const ExportFormatInfo& exportFormatInfo(ExportFormat format)
{
    // An unknown format falls back to the first row, PDF.
    for (const ExportFormatInfo& info : Formats) {
        if (info.format == format)
            return info;
    }
    return Formats[0];
}

std::optional<ExportFormat> exportFormatNamed(const QString& name)
{
    // The match ignores case and tries the name and then the suffix; the first row in table order
    // wins. For example, "PDF" finds Pdf and "TXT" finds Text.
    for (const ExportFormatInfo& info : Formats) {
        if (name.compare(QLatin1String(info.name), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String(info.suffix), Qt::CaseInsensitive) == 0)
            return info.format;
    }
    return std::nullopt;
}

ReportExport pdfReportExport() { return entry(ExportFormat::Pdf); }

ReportExport xlsReportExport() { return entry(ExportFormat::Xls); }

ReportExport odsReportExport() { return entry(ExportFormat::Ods); }

ReportExport csvReportExport() { return entry(ExportFormat::Text); }

ReportExport plainTextReportExport(PlainTextOptionsQuery options)
{
    ReportExport e;
    e.title = QStringLiteral("Plain text");
    e.filter = QStringLiteral("Plain text (*.txt)");
    e.suffix = QStringLiteral("txt");
    // When the query returns false, nothing is written. With no query, the file is written with
    // default options.
    e.write = [options](const PreparedReport& report, const QString& path) {
        PlainText::Options chosen;
        if (options && !options(report, chosen))
            return;
        PlainText::write(report, path, chosen);
    };
    return e;
}

// Only the XLS, ODS and semicolon text exports are registered here; PDF and plain text are not.
void registerDataExports(MeasurementReport& report)
{
    report.addExport(xlsReportExport());
    report.addExport(odsReportExport());
    report.addExport(csvReportExport());
}
