/*
 * Writes a complete compound file in memory, holding a root entry and one stream. The layout is
 * the header, then the stream's sectors, one directory sector, the FAT sectors and any DIFAT
 * sectors. Sector n starts at byte (n + 1) * 512, because the header takes the first 512 bytes.
 * The FAT chains the stream's sectors, ends the directory's chain and marks the sectors that hold
 * the FAT and the DIFAT themselves.
 */
#include "output/export/CompoundFile.h"

#include <QtEndian>
#include <cstring>

namespace {

constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 DifSect = 0xFFFFFFFC;
constexpr quint32 NoStream = 0xFFFFFFFF;
// A FAT or DIFAT sector holds 512 / 4 = 128 sector ids.
constexpr int IdsPerSector = CompoundFile::SectorSize / 4;
constexpr int HeaderDifatEntries = 109;
constexpr int DirEntrySize = 128;

void put16(QByteArray& b, int at, quint16 v) { qToLittleEndian(v, b.data() + at); }
void put32(QByteArray& b, int at, quint32 v) { qToLittleEndian(v, b.data() + at); }

// Fills one 128-byte directory entry. The name is cut to 31 UTF-16 characters, so the zero
// terminator always fits in the 64-byte name field. The length at offset 64 counts bytes including
// that terminator, so "Root Entry" gives (10 + 1) * 2 = 22. Offsets 68 and 72 are the sibling ids,
// 76 the child id, 116 the start sector and 120 the size.
void dirEntry(QByteArray& dir, int index, const QString& name, quint8 type, quint32 child,
    quint32 start, quint32 size)
{
    const int at = index * DirEntrySize;
    const QString n = name.left(31);
    for (int i = 0; i < n.size(); ++i)
        put16(dir, at + 2 * i, n[i].unicode());
    put16(dir, at + 64, quint16((n.size() + 1) * 2));
    dir[at + 66] = char(type);
    dir[at + 67] = 1; // black
    put32(dir, at + 68, NoStream);
    put32(dir, at + 72, NoStream);
    put32(dir, at + 76, child);
    put32(dir, at + 116, start);
    put32(dir, at + 120, size);
}

}

QByteArray CompoundFile::build(const QString& streamName, QByteArray stream)
{
    // A short stream is padded with zeros up to the cutoff, and the padded length is the size
    // recorded for the stream.
    if (stream.size() < MiniStreamCutoff)
        stream.append(QByteArray(MiniStreamCutoff - stream.size(), '\0'));
    const quint32 streamSize = quint32(stream.size());
    const int streamSectors = int((stream.size() + SectorSize - 1) / SectorSize);
    stream.append(QByteArray(qsizetype(streamSectors) * SectorSize - stream.size(), '\0'));
    const int dirSectors = 1; // root and the one stream

    // The FAT must also list its own sectors and those of the DIFAT beyond the header.
    int fatSectors = 0, difatSectors = 0;
    // Repeats until the counts stop changing, because each added FAT sector may itself need FAT
    // room. Each DIFAT sector lists 127 FAT sectors and chains to the next with its last id. For
    // example, 100 bytes pad to 8 sectors; with the directory that makes 9, which needs one FAT
    // sector. The next pass counts 10 sectors, still one FAT sector, so the loop stops.
    for (;;) {
        const int total = streamSectors + dirSectors + fatSectors + difatSectors;
        const int needFat = (total + IdsPerSector - 1) / IdsPerSector;
        const int needDifat = needFat > HeaderDifatEntries
            ? (needFat - HeaderDifatEntries + IdsPerSector - 2) / (IdsPerSector - 1)
            : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const quint32 dirStart = quint32(streamSectors);
    const quint32 fatStart = dirStart + dirSectors;
    const quint32 difatStart = fatStart + quint32(fatSectors);

    // Entries start at 0xFF bytes, the free marker. In the example, entries 0 to 6 point to the
    // next sector and 7 ends the chain. The directory's entry 8 ends its chain, and entry 9 marks
    // the FAT's own sector.
    QByteArray fat(qsizetype(fatSectors) * SectorSize, char(0xFF));
    for (int i = 0; i < streamSectors; ++i)
        put32(fat, 4 * i, i + 1 < streamSectors ? quint32(i + 1) : EndOfChain);
    put32(fat, 4 * int(dirStart), EndOfChain);
    for (int i = 0; i < fatSectors; ++i)
        put32(fat, 4 * int(fatStart + i), FatSect);
    for (int i = 0; i < difatSectors; ++i)
        put32(fat, 4 * int(difatStart + i), DifSect);

    QByteArray header(SectorSize, '\0');
    static const unsigned char signature[] = { 0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1 };
    std::memcpy(header.data(), signature, sizeof signature);
    put16(header, 24, 0x003E); // minor version
    put16(header, 26, 0x0003); // major version 3
    put16(header, 28, 0xFFFE); // little-endian
    put16(header, 30, 9); // 512-byte sectors
    put16(header, 32, 6); // 64-byte mini sectors
    put32(header, 44, quint32(fatSectors));
    put32(header, 48, dirStart);
    put32(header, 56, MiniStreamCutoff);
    put32(header, 60, EndOfChain); // no mini FAT
    put32(header, 64, 0);
    put32(header, 68, difatSectors ? difatStart : EndOfChain);
    put32(header, 72, quint32(difatSectors));
    // The header lists the first 109 FAT sectors. Any FAT sectors beyond those are listed in the
    // DIFAT sectors that follow.
    for (int i = 0; i < HeaderDifatEntries; ++i)
        put32(header, 76 + 4 * i, i < fatSectors ? fatStart + quint32(i) : FreeSect);

    QByteArray difat(qsizetype(difatSectors) * SectorSize, char(0xFF));
    for (int i = HeaderDifatEntries; i < fatSectors; ++i) {
        const int k = i - HeaderDifatEntries;
        const int sector = k / (IdsPerSector - 1);
        put32(difat, sector * SectorSize + 4 * (k % (IdsPerSector - 1)), fatStart + quint32(i));
    }
    for (int s = 0; s < difatSectors; ++s) {
        put32(difat, s * SectorSize + SectorSize - 4,
            s + 1 < difatSectors ? difatStart + quint32(s + 1) : EndOfChain);
    }

    // Unused entries keep type 0 but get NoStream links. The root's child is entry 1, and its
    // start is EndOfChain because there is no mini stream.
    QByteArray dir(dirSectors * SectorSize, '\0');
    for (int i = 0; i < SectorSize / DirEntrySize; ++i) {
        put32(dir, i * DirEntrySize + 68, NoStream);
        put32(dir, i * DirEntrySize + 72, NoStream);
        put32(dir, i * DirEntrySize + 76, NoStream);
    }
    dirEntry(dir, 0, QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    dirEntry(dir, 1, streamName, 2, NoStream, 0, streamSize);

    QByteArray out;
    out.reserve(header.size() + stream.size() + dir.size() + fat.size() + difat.size());
    out += header;
    out += stream;
    out += dir;
    out += fat;
    out += difat;
    return out;
}
