#pragma once

#include <QProcessEnvironment>
#include <QString>

inline const QString ExcelMimeType = QStringLiteral("application/vnd.ms-excel");
inline const QString CalcMimeType
    = QStringLiteral("application/vnd.oasis.opendocument.spreadsheet");

// Whether an installed desktop application handles the MIME type: a .desktop file that lists it,
// or a mimeapps.list default/added association naming an existing .desktop file (and no removed
// association for it). Honours XDG_DATA_HOME, XDG_DATA_DIRS and XDG_CONFIG_HOME. Never fails:
// anything unreadable counts as absent.
bool hasDesktopHandler(const QString& mimeType,
    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
