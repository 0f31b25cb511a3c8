#pragma once

#include "output/export/PlainText.h"
#include "output/report/ReportExport.h"

class MeasurementReport;
struct ExtraSheets;

#include <optional>
#include <span>

// The file formats of "Export to PDF" and "Export data", and the entries the report preview's
// export menu lists for them.
enum class ExportFormat { Pdf, Xls, Ods, Text };

// Every export format once: the name thulctl takes, the preview menu's text, the file
// dialog's filter and the suffix added to a name typed without one.
struct ExportFormatInfo {
    ExportFormat format;
    const char* name;
    const char* title;
    const char* filter;
    const char* suffix;
};
std::span<const ExportFormatInfo> exportFormats();
const ExportFormatInfo& exportFormatInfo(ExportFormat format);
// The format of a name ("pdf", "xls", "ods", "txt") or of a file suffix.
std::optional<ExportFormat> exportFormatNamed(const QString& name);

// Writes the prepared report in the format: whole pages for PDF, the data rows for the others.
// Replaces an existing file only with a complete one; throws ThulError.
// progress, when given, hears the share written so far (0..1). extra, when given, adds the
// "Summary" and "Readings" sheets to XLS and ODS files.
using WriteProgress = std::function<void(double done)>;
void writeReport(ExportFormat format, const PreparedReport& report, const QString& path,
    const WriteProgress& progress = {}, const ExtraSheets* extra = nullptr);

// The PDF of whole pages with the report's title and this program as creator; author and
// subject stay empty.
void writePdfDocument(
    const PreparedReport& report, const QString& path, const WriteProgress& progress = {});

ReportExport xlsReportExport();
ReportExport odsReportExport();
ReportExport csvReportExport();
// Plain text; options asks for the options each time (empty: the defaults) and returns false
// when the user cancels, which writes nothing.
using PlainTextOptionsQuery = std::function<bool(const PreparedReport&, PlainText::Options&)>;
ReportExport plainTextReportExport(PlainTextOptionsQuery options = {});

// Adds the XLS, ODS and semicolon text exports to the preview's export menu (the PDF export is
// there from the start).
void registerDataExports(MeasurementReport& report);
