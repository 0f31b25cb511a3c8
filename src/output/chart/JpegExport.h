#pragma once

#include "output/report/ReportExport.h"

#include <QStringList>

// The picture export (frxJPEGExport1): whole prepared pages as one JPEG picture, the pages one
// below the other, at the screen resolution of reports (96 dpi) and quality 90. A JPEG picture
// is at most 65,535 pixels high or wide: a report too long for one picture is written as one
// picture per page instead, name.jpg for the first page, name_2.jpg, name_3.jpg... for the
// others.
namespace JpegExport {

inline constexpr int DefaultQuality = 90;
inline constexpr double DefaultDpi = 96;
inline constexpr int MaxPixels = 65535;

// The files that writing report to path makes, in page order.
QStringList fileNames(const PreparedReport& report, const QString& path, double dpi = DefaultDpi);

// Replaces existing files; throws ReportError with the file and the reason when a file cannot
// be written, leaving that file as it was.
void writeJpeg(const PreparedReport& report, const QString& path, int quality = DefaultQuality,
    double dpi = DefaultDpi);

// The same for the report preview's export menu.
ReportExport jpegReportExport();

}
