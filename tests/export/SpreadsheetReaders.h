/*
 * Parses what the exports wrote back into plain values, so the tests can check the bytes
 * themselves. CompoundFileReader follows the FAT to pull a named stream out of a compound file.
 * Workbook walks that stream's BIFF8 records: first the globals up to their EOF, then each sheet
 * from the offset its globals record gives, resolving string cells through the shared string
 * table. OdsArchive unpacks the zip entries with libzip, and OdsContent turns content.xml into
 * rows of cells per sheet. Each reader throws std::runtime_error on data it cannot follow.
 */
#pragma once

// Small readers for what the exports write, so the tests check the files themselves: a compound
// file with its BIFF8 workbook, and an ODS archive with its content.xml.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QXmlStreamReader>
#include <QtEndian>
#include <array>
#include <cstring>
#include <stdexcept>
#include <zip.h>

namespace readers {

// Little-endian reads with a bounds check, so a truncated record throws instead of reading outside
// the buffer. Most multi-byte reads in these readers go through u16 and u32.
inline quint16 u16(const QByteArray& b, qsizetype at)
{
    if (at + 2 > b.size())
        throw std::runtime_error("read past the end");
    return qFromLittleEndian<quint16>(b.constData() + at);
}
inline quint32 u32(const QByteArray& b, qsizetype at)
{
    if (at + 4 > b.size())
        throw std::runtime_error("read past the end");
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// A compound file: the FAT (from the header's DIFAT and any DIFAT sectors), the directory,
// and one stream by name.
struct CompoundFileReader {
    QByteArray file;
    QVector<quint32> fat;
    struct Entry {
        QString name;
        int type = 0;
        quint32 start = 0;
        quint32 size = 0;
    };
    QVector<Entry> entries;

    // Sector numbering starts after the 512-byte header, so sector 0 begins at byte 512. mid()
    // gives fewer bytes, or none, for a sector past the end of the file.
    QByteArray sector(quint32 s) const { return file.mid(512 + qsizetype(s) * 512, 512); }

    // Concatenates the sectors of a chain by following fat until the end-of-chain marker
    // 0xFFFFFFFE. A sector number beyond the FAT also ends the chain, because value() falls back
    // to that marker. A negative size keeps the whole chain, as the directory has no recorded
    // length; otherwise the padding of the last sector is cut off.
    QByteArray chain(quint32 start, qsizetype size) const
    {
        QByteArray out;
        for (quint32 s = start; s != 0xFFFFFFFE; s = fat.value(s, 0xFFFFFFFE)) {
            // A chain that has gathered more bytes than the whole file must be revisiting sectors,
            // so this ends an endless loop.
            if (out.size() > file.size())
                throw std::runtime_error("FAT chain loops");
            out += sector(s);
        }
        if (size >= 0)
            out.truncate(size);
        return out;
    }

    explicit CompoundFileReader(QByteArray bytes)
        : file(std::move(bytes))
    {
        // The file must start with the compound file signature. A sector shift of 9 (2^9 = 512) is
        // the only sector size this reader handles.
        if (!file.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
            throw std::runtime_error("no compound file signature");
        if (u16(file, 30) != 9)
            throw std::runtime_error("not 512-byte sectors");
        // The FAT sector list comes first from the 109 slots in the header at offset 76. It
        // continues from DIFAT sectors, starting at the sector named at offset 68; each holds 127
        // entries and names the next DIFAT sector in its last 4 bytes. Both loops stop once the
        // header's FAT sector count at offset 44 is reached.
        const quint32 fatSectors = u32(file, 44);
        QVector<quint32> fatList;
        for (int i = 0; i < 109 && quint32(fatList.size()) < fatSectors; ++i)
            fatList.append(u32(file, 76 + 4 * i));
        for (quint32 d = u32(file, 68); d != 0xFFFFFFFE && quint32(fatList.size()) < fatSectors;) {
            const QByteArray s = sector(d);
            for (int i = 0; i < 127 && quint32(fatList.size()) < fatSectors; ++i)
                fatList.append(u32(s, 4 * i));
            d = u32(s, 508);
        }
        // Each FAT sector adds 128 four-byte entries; entry n names the sector that follows sector
        // n.
        for (quint32 f : fatList) {
            const QByteArray s = sector(f);
            for (int i = 0; i < 128; ++i)
                fat.append(u32(s, 4 * i));
        }
        // The directory starts at the sector named at header offset 48 and is read as one chain of
        // 128-byte entries.
        const QByteArray dir = chain(u32(file, 48), -1);
        for (int at = 0; at + 128 <= dir.size(); at += 128) {
            Entry e;
            // The name is UTF-16, with its byte length (terminator included) at offset 64. The
            // bound i + 2 < nameBytes drops the terminator, so a length of 22 gives the 10
            // characters of Root Entry.
            const int nameBytes = u16(dir, at + 64);
            for (int i = 0; i + 2 < nameBytes; i += 2)
                e.name += QChar(u16(dir, at + i));
            // Type is at offset 66, first sector at 116 and size at 120. The tests expect type 5
            // for the root, and stream() accepts only type 2.
            e.type = quint8(dir[at + 66]);
            e.start = u32(dir, at + 116);
            e.size = u32(dir, at + 120);
            entries.append(e);
        }
    }

    // Returns the first type-2 entry with exactly this name. A stream smaller than the cutoff at
    // header offset 56 lives in the mini stream, which this reader does not read, so it throws.
    // The writer's padding up to the cutoff is what lets the tests read small streams.
    QByteArray stream(const QString& name) const
    {
        for (const Entry& e : entries) {
            if (e.type == 2 && e.name == name) {
                if (e.size < quint32(u32(file, 56)))
                    throw std::runtime_error("stream in the mini stream");
                return chain(e.start, e.size);
            }
        }
        throw std::runtime_error("no such stream");
    }
};

// The parts of a BIFF8 workbook the exports write.
struct Workbook {
    struct Sheet {
        QString name;
        QMap<std::pair<int, int>, QString> cells; // (row, column) -> text
        QMap<std::pair<int, int>, double> numbers; // NUMBER cells
        QMap<std::pair<int, int>, int> xf;
        QMap<int, int> columnWidths; // column -> 1/256 characters
        QVector<std::array<int, 4>> merges; // row1, row2, col1, col2
        int rows = 0, columns = 0; // DIMENSIONS
        // Keys sort by row first, so the last key holds the highest text row. Returns -1 when the
        // sheet has no text cells; number cells are not counted.
        int maxRow() const { return cells.isEmpty() ? -1 : cells.lastKey().first; }
    };
    QStringList strings;
    // The total count of string uses, taken from the first field of the SST body by readStrings.
    quint32 stringReferences = 0;
    int codePage = 0;
    QMap<int, QString> formats; // FORMAT: index -> mask
    QVector<int> xfFormats; // XF in order -> its number format index
    // The number format mask of a cell's XF ("" for General and built-in formats).
    QString formatOf(const Sheet& sheet, int row, int column) const
    {
        const int x = sheet.xf.value({ row, column }, -1);
        return x >= 0 && x < xfFormats.size() ? formats.value(xfFormats[x]) : QString();
    }
    QVector<Sheet> sheets;
    // The number of 8-byte entries after the 2-byte header of the record of type 0x00FF.
    int extSstBuckets = 0;

    struct Record {
        quint16 type;
        QByteArray body;
    };
    // Splits a stream into records: a 2-byte type, a 2-byte length, then the body. With untilEof
    // the walk stops right after the first EOF (type 0x000A), which is how the globals and each
    // sheet are cut out of one stream. Trailing bytes too short for a header are ignored.
    static QVector<Record> records(const QByteArray& s, qsizetype from, bool untilEof)
    {
        QVector<Record> out;
        qsizetype at = from;
        while (at + 4 <= s.size()) {
            const quint16 type = u16(s, at);
            const quint16 size = u16(s, at + 2);
            // 8224 bytes is the BIFF8 limit on a record body. Longer data must go on in CONTINUE
            // records, which readStrings stitches back together.
            if (size > 8224)
                throw std::runtime_error("record longer than 8224 bytes");
            if (at + 4 + size > s.size())
                throw std::runtime_error("record past the end of the stream");
            out.append({ type, s.mid(at + 4, size) });
            at += 4 + size;
            if (untilEof && type == 0x000A)
                break;
        }
        return out;
    }

    // The SST with its CONTINUE records: a string cut at a record boundary goes on after one
    // option byte that says whether the rest is 8- or 16-bit.
    void readStrings(const QVector<QByteArray>& parts)
    {
        int part = 0;
        // Starting at 8 skips the two 32-bit counts at the start of the SST body.
        qsizetype at = 8;
        stringReferences = u32(parts[0], 0);
        const quint32 unique = u32(parts[0], 4);
        // Moves to the next part when the previous string ended exactly at the end of a part. A
        // string header that starts a new part begins at offset 0, with no extra option byte.
        auto next = [&] {
            if (at >= parts[part].size()) {
                ++part;
                at = 0;
                if (part >= parts.size())
                    throw std::runtime_error("SST ends early");
            }
        };
        for (quint32 i = 0; i < unique; ++i) {
            next();
            // Each string starts with a 16-bit character count and an option byte. Only bit 0,
            // which marks 16-bit characters, is accepted.
            const int cch = u16(parts[part], at);
            quint8 flags = quint8(parts[part][at + 2]);
            if (flags & ~0x01)
                throw std::runtime_error("unexpected rich or phonetic string");
            at += 3;
            QString s;
            while (s.size() < cch) {
                // A string cut mid-way resumes in the next part after that part's first byte,
                // which restates the width. For example, a 5-character 8-bit string with 3
                // characters left in part 0 and a part 1 starting with byte 1 reads its last 2
                // characters as 4 bytes from offset 1.
                if (at >= parts[part].size()) {
                    ++part;
                    if (part >= parts.size())
                        throw std::runtime_error("SST ends inside a string");
                    flags = quint8(parts[part][0]);
                    at = 1;
                }
                if (flags & 1) {
                    s += QChar(u16(parts[part], at));
                    at += 2;
                } else {
                    s += QChar::fromLatin1(parts[part][at]);
                    at += 1;
                }
            }
            strings.append(s);
        }
    }

    // Reads the globals up to their EOF, with a BOF that must give version 0x0600 and type 0x0005.
    // From them it collects formats, XF format indexes, sheet names with offsets, and the SST. It
    // then parses each sheet from its offset in the same stream. The strings are read before any
    // sheet, so each LABELSST index can be checked against them.
    explicit Workbook(const QByteArray& stream)
    {
        const QVector<Record> globals = records(stream, 0, true);
        if (globals.isEmpty() || globals[0].type != 0x0809 || u16(globals[0].body, 0) != 0x0600
            || u16(globals[0].body, 2) != 0x0005)
            throw std::runtime_error("no BIFF8 globals BOF");
        QVector<std::pair<QString, quint32>> bound;
        QVector<QByteArray> sst;
        for (int i = 0; i < globals.size(); ++i) {
            const Record& r = globals[i];
            if (r.type == 0x0042)
                codePage = u16(r.body, 0);
            // FORMAT body: format index at 0, character count at 2, width flag at 4, characters
            // from 5.
            if (r.type == 0x041E) {
                const int n = u16(r.body, 2);
                const bool wide = r.body[4] & 1;
                QString mask;
                for (int k = 0; k < n; ++k)
                    mask += wide ? QChar(u16(r.body, 5 + 2 * k)) : QChar::fromLatin1(r.body[5 + k]);
                formats[u16(r.body, 0)] = mask;
            }
            // XF records are kept in file order, so a cell's XF index is a position in xfFormats.
            // Each XF's number format index is at offset 2.
            if (r.type == 0x00E0)
                xfFormats.append(u16(r.body, 2));
            // A sheet's record: the stream offset of its BOF at 0, an 8-bit name length at 6, a
            // width flag at 7, and the name from 8.
            if (r.type == 0x0085) {
                const int n = quint8(r.body[6]);
                const bool wide = r.body[7] & 1;
                QString name;
                for (int k = 0; k < n; ++k)
                    name += wide ? QChar(u16(r.body, 8 + 2 * k)) : QChar::fromLatin1(r.body[8 + k]);
                bound.append({ name, u32(r.body, 0) });
            }
            // The SST body and each CONTINUE directly after it become the parts that readStrings
            // walks in order.
            if (r.type == 0x00FC) {
                sst.append(r.body);
                for (int k = i + 1; k < globals.size() && globals[k].type == 0x003C; ++k)
                    sst.append(globals[k].body);
            }
            // A 2-byte header, then 8 bytes per bucket, so a body of 18 bytes gives 2.
            if (r.type == 0x00FF)
                extSstBuckets = int((r.body.size() - 2) / 8);
        }
        if (!sst.isEmpty())
            readStrings(sst);
        for (const auto& [name, offset] : bound) {
            Sheet sheet;
            sheet.name = name;
            const QVector<Record> recs = records(stream, offset, true);
            // A sheet must open with a BOF of type 0x0010, where the globals BOF had 0x0005.
            if (recs.isEmpty() || recs[0].type != 0x0809 || u16(recs[0].body, 2) != 0x0010)
                throw std::runtime_error("sheet offset does not point at a worksheet BOF");
            for (const Record& r : recs) {
                if (r.type == 0x00FD) {
                    // Row at 0, column at 2, XF index at 4, then a 32-bit index into strings at 6.
                    const int row = u16(r.body, 0), col = u16(r.body, 2);
                    const quint32 index = u32(r.body, 6);
                    if (index >= quint32(strings.size()))
                        throw std::runtime_error("LABELSST past the SST");
                    sheet.cells[{ row, col }] = strings[int(index)];
                    sheet.xf[{ row, col }] = u16(r.body, 4);
                }
                if (r.type == 0x0203) {
                    const int row = u16(r.body, 0), col = u16(r.body, 2);
                    // The 8-byte double at offset 6 is assembled from two little-endian halves and
                    // copied bit for bit with memcpy, rather than through a pointer cast.
                    const quint64 bits = quint64(u32(r.body, 6)) | (quint64(u32(r.body, 10)) << 32);
                    double v;
                    std::memcpy(&v, &bits, sizeof v);
                    sheet.numbers[{ row, col }] = v;
                    sheet.xf[{ row, col }] = u16(r.body, 4);
                }
                if (r.type == 0x007D) {
                    // First column at 0 and last at 2, with both ends included; the width at 4
                    // goes to each column in the range.
                    for (int c = u16(r.body, 0); c <= u16(r.body, 2); ++c)
                        sheet.columnWidths[c] = u16(r.body, 4);
                }
                if (r.type == 0x0200) {
                    // Rows come from the 32-bit field at 4 and columns from the 16-bit field at
                    // 10. xlsFile expects 6 and 4 for six rows across four columns.
                    sheet.rows = int(u32(r.body, 4));
                    sheet.columns = u16(r.body, 10);
                }
                if (r.type == 0x00E5) {
                    // A count, then 8 bytes per range, in the order row1, row2, col1, col2 that
                    // merges keeps.
                    const int n = u16(r.body, 0);
                    for (int k = 0; k < n; ++k) {
                        sheet.merges.append({ u16(r.body, 2 + 8 * k), u16(r.body, 4 + 8 * k),
                            u16(r.body, 6 + 8 * k), u16(r.body, 8 + 8 * k) });
                    }
                }
            }
            // records() stops at EOF, so a last record of any other type means the stream ran out
            // before the sheet was closed.
            if (recs.constLast().type != 0x000A)
                throw std::runtime_error("sheet without EOF");
            sheets.append(sheet);
        }
    }

    static Workbook fromFile(const QByteArray& file)
    {
        return Workbook(CompoundFileReader(file).stream(QStringLiteral("Workbook")));
    }
};

// An ODS archive: its entries in order, whether each is compressed, and their contents.
struct OdsArchive {
    QStringList names;
    QVector<bool> stored;
    QMap<QString, QByteArray> files;

    // Reads the archive from memory with libzip, checking its consistency on open. The buffer
    // source is created without taking ownership of bytes, which stay alive until zip_close below.
    // When opening fails, the source is freed here before throwing.
    explicit OdsArchive(const QByteArray& bytes)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* src
            = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
        zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
        if (!z) {
            if (src)
                zip_source_free(src);
            zip_error_fini(&error);
            throw std::runtime_error("not a zip archive");
        }
        const zip_int64_t n = zip_get_num_entries(z, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            // Entries are read by index, so names keeps the archive's order; odsFile relies on
            // this to find mimetype first. stored marks entries written without compression.
            zip_stat_t st;
            zip_stat_index(z, zip_uint64_t(i), 0, &st);
            const QString name = QString::fromUtf8(st.name);
            names.append(name);
            stored.append(st.comp_method == ZIP_CM_STORE);
            QByteArray data(qsizetype(st.size), '\0');
            zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
            if (!f || zip_fread(f, data.data(), st.size) != zip_int64_t(st.size))
                throw std::runtime_error("cannot read a zip entry");
            zip_fclose(f);
            files.insert(name, data);
        }
        zip_close(z);
        zip_error_fini(&error);
    }
};

// The sheets of content.xml: per sheet, rows of cell texts with spans and covered cells
// expanded, so that a cell's text sits at its column.
struct OdsContent {
    struct Sheet {
        QString name;
        QVector<QStringList> rows;
        QVector<QStringList> styles;
        QVector<QVector<int>> spans;
        QVector<QStringList> types; // office:value-type, "" for none
        QVector<QStringList> values; // office:value or office:date-value
    };
    QVector<Sheet> sheets;
    QMap<QString, QString> dataStyles; // cell style -> its data style
    QStringList dateStyles; // the names of number:date-style elements
    QMap<QString, QString> backgrounds; // cell style -> colour
    QMap<QString, QString> columnWidths; // column style -> width

    // One pass over the XML, matching local names so that style:style, number:date-style and
    // table:table-cell match without their prefixes. The name of the last style element is kept in
    // style, so the properties elements inside it are filed under that style. Rows and cells are
    // added to the last table seen, so they need a table to have begun before them.
    explicit OdsContent(const QByteArray& xml)
    {
        QXmlStreamReader r(xml);
        QString style;
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement())
                continue;
            const auto a = r.attributes();
            if (r.name() == u"style") {
                style = a.value(QStringLiteral("style:name")).toString();
                if (a.hasAttribute(QStringLiteral("style:data-style-name")))
                    dataStyles[style] = a.value(QStringLiteral("style:data-style-name")).toString();
            } else if (r.name() == u"date-style") {
                dateStyles.append(a.value(QStringLiteral("style:name")).toString());
            } else if (r.name() == u"table-cell-properties") {
                backgrounds[style] = a.value(QStringLiteral("fo:background-color")).toString();
            } else if (r.name() == u"table-column-properties") {
                columnWidths[style] = a.value(QStringLiteral("style:column-width")).toString();
            } else if (r.name() == u"table") {
                sheets.append(
                    { a.value(QStringLiteral("table:name")).toString(), {}, {}, {}, {}, {} });
            } else if (r.name() == u"table-row") {
                sheets.last().rows.append(QStringList());
                sheets.last().styles.append(QStringList());
                sheets.last().spans.append(QVector<int>());
                sheets.last().types.append(QStringList());
                sheets.last().values.append(QStringList());
            } else if (r.name() == u"table-cell" || r.name() == u"covered-table-cell") {
                // An absent or zero count reads as 0 and becomes 1. A cell repeated 3 times gives
                // three entries, while a span only records its width, because the covered cells
                // follow as elements of their own.
                const int repeat
                    = std::max(1, a.value(QStringLiteral("table:number-columns-repeated")).toInt());
                const int span
                    = std::max(1, a.value(QStringLiteral("table:number-columns-spanned")).toInt());
                const QString cellStyle = a.value(QStringLiteral("table:style-name")).toString();
                const QString type = a.value(QStringLiteral("office:value-type")).toString();
                // Dates carry their value in office:date-value; all other types use office:value.
                const QString value = type == u"date"
                    ? a.value(QStringLiteral("office:date-value")).toString()
                    : a.value(QStringLiteral("office:value")).toString();
                QString text;
                // Only real cells read content, so a covered cell adds an empty text.
                if (r.name() == u"table-cell") {
                    // <text:p> with <text:s text:c="n"/> for runs of blanks.
                    while (!(r.isEndElement() && r.name() == u"table-cell") && !r.atEnd()) {
                        r.readNext();
                        if (r.isCharacters())
                            text += r.text();
                        else if (r.isStartElement() && r.name() == u"s")
                            text += QString(
                                std::max(1, r.attributes().value(QStringLiteral("text:c")).toInt()),
                                QLatin1Char(' '));
                    }
                }
                for (int k = 0; k < repeat; ++k) {
                    sheets.last().rows.last().append(text);
                    sheets.last().styles.last().append(cellStyle);
                    sheets.last().spans.last().append(span);
                    sheets.last().types.last().append(type);
                    sheets.last().values.last().append(value);
                }
            }
        }
        // A malformed document throws with the reader's message.
        if (r.hasError())
            throw std::runtime_error(r.errorString().toStdString());
    }
};

}
