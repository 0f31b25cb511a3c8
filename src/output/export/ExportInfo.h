#pragma once

#include <QString>

// How the written files name the program that made them (PDF creator, ODS generator).
namespace ExportInfo {

inline QString generator() { return QStringLiteral("THUL " THUL_VERSION); }

}
