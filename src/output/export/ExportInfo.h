#pragma once

#include "common/Version.h"

#include <QString>

// How the written files name the program that made them (PDF creator, ODS generator).
namespace ExportInfo {

inline QString generator() { return QStringLiteral("THUL ") + QLatin1String(ThulVersion); }
}
