#pragma once

#include "output/report/PreparedReport.h"

#include <functional>

// One way of writing a prepared report to a file, as the preview's export menu lists it. The
// PDF export lives here; the data and picture exports add themselves the same way.
struct ReportExport {
    QString title; // menu text
    QString filter; // file dialog filter, e.g. "Acrobat Reader (*.pdf)"
    QString suffix; // added to a name typed without one
    // Writes the file, replacing an existing one; throws ThulError.
    std::function<void(const PreparedReport& report, const QString& path)> write;
};

ReportExport pdfReportExport();
