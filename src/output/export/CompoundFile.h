#pragma once

#include <QByteArray>
#include <QString>

// A compound file (the container of Office 97-2003 documents), version 3 with 512-byte
// sectors, holding one stream below the root. The stream is padded to the 4096-byte cutoff so
// that no mini stream is needed.
namespace CompoundFile {

inline constexpr int SectorSize = 512;
inline constexpr int MiniStreamCutoff = 4096;

QByteArray build(const QString& streamName, QByteArray stream);

}
