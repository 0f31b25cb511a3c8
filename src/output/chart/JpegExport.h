#pragma once

#include "output/report/ReportExport.h"

// The picture export (frxJPEGExport1): whole prepared pages as one JPEG picture, the pages one
// below the other, at the screen resolution of reports (96 dpi) and quality 90.
namespace JpegExport {

inline constexpr int DefaultQuality = 90;
inline constexpr double DefaultDpi = 96;

// Replaces an existing file; throws ReportError when the file cannot be written, leaving an
// existing file as it was.
void writeJpeg(const PreparedReport& report, const QString& path, int quality = DefaultQuality,
    double dpi = DefaultDpi);

// The same for the report preview's export menu.
ReportExport jpegReportExport();

}
