/*
 * Builds a BIFF8 workbook stream in memory and wraps it in a compound file. workbookStream first
 * collects every cell text into a shared string table and splits the grid's rows into sheets of at
 * most MaxRows rows. It then writes the globals (fonts, the date format, the XFs, one BOUNDSHEET
 * per sheet, the string table), followed by each sheet. A BOUNDSHEET must hold its sheet's stream
 * offset, which is known only once that sheet starts, so the Sheet entries and typedOffsetAt
 * record where each offset goes and patch32 fills it in later. Cells refer to strings and XFs by
 * index, so the lookups and the XF order here must match the collection step.
 */
#include "output/export/XlsWriter.h"

#include "output/export/CompoundFile.h"
#include "output/export/SafeFile.h"
#include "output/export/SpreadsheetSheets.h"

#include <QHash>
#include <QtEndian>
#include <cstring>

namespace {

// BIFF8 record type identifiers, written by Stream::record as the first u16 of each record header.
enum Record : quint16 {
    BOF = 0x0809,
    EOF_ = 0x000A,
    CODEPAGE = 0x0042,
    WINDOW1 = 0x003D,
    FONT = 0x0031,
    FORMAT = 0x041E,
    NUMBER = 0x0203,
    XF = 0x00E0,
    STYLE = 0x0293,
    BOUNDSHEET = 0x0085,
    SST = 0x00FC,
    CONTINUE = 0x003C,
    EXTSST = 0x00FF,
    DIMENSIONS = 0x0200,
    COLINFO = 0x007D,
    LABELSST = 0x00FD,
    WINDOW2 = 0x023E,
    MERGEDCELLS = 0x00E5,
};

// Largest record body that writeStrings puts into one SST or CONTINUE record before it starts a
// new CONTINUE.
constexpr int MaxRecordData = 8224;

// Appends little-endian integers and raw UTF-16 code units to data; utf16 writes no length or
// flag, so callers write those first.
class Bytes {
public:
    QByteArray data;
    void u8(quint8 v) { data.append(char(v)); }
    void u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        data.append(b, 2);
    }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        data.append(b, 4);
    }
    void utf16(const QString& s)
    {
        for (QChar c : s)
            u16(c.unicode());
    }
};

// The whole workbook stream: pos is the offset where the next record will start, and record
// prepends a 4-byte header of type and body length.
class Stream {
public:
    QByteArray bytes;
    qsizetype pos() const { return bytes.size(); }
    void record(quint16 type, const QByteArray& body)
    {
        Bytes h;
        h.u16(type);
        // The length is cut to 16 bits, so every body must stay under 65536 bytes; string
        // splitting and MERGEDCELLS batching keep theirs under MaxRecordData.
        h.u16(quint16(body.size()));
        bytes += h.data;
        bytes += body;
    }
    // Overwrites four bytes that were already written, so at must point inside bytes, as the
    // offsets recorded by writeBoundSheet do.
    void patch32(qsizetype at, quint32 v) { qToLittleEndian(v, bytes.data() + at); }
};

// Every substream, the globals and each sheet, opens with this record and closes with an EOF_
// record.
QByteArray bof(quint16 kind)
{
    Bytes b;
    b.u16(0x0600); // BIFF8
    b.u16(kind); // 0x0005 workbook globals, 0x0010 worksheet
    b.u16(0x0DBB); // build
    b.u16(0x07CC); // year
    b.u32(0);
    b.u32(0x06); // lowest version that can read it
    return b.data;
}

// One font record; the name follows as a length, a flag of 1 for UTF-16, and then the characters.
QByteArray font(bool bold)
{
    Bytes b;
    b.u16(200); // 10 pt in twips
    b.u16(0);
    b.u16(0x7FFF); // automatic colour
    b.u16(bold ? 700 : 400);
    b.u16(0);
    b.u8(0);
    b.u8(0);
    b.u8(0);
    b.u8(0);
    const QString name = QStringLiteral("Arial");
    b.u8(quint8(name.size()));
    b.u8(1); // UTF-16
    b.utf16(name);
    return b.data;
}

// Style XFs 0-14, then the cell XFs: general, centred, right, and the date-time cells.
QByteArray xf(bool style, quint8 horizontal, quint16 numberFormat = 0)
{
    Bytes b;
    b.u16(0); // font
    b.u16(numberFormat); // 0: General
    b.u16(style ? 0xFFF5 : 0x0001); // locked; style XF with no parent, or cell XF of style 0
    b.u8(quint8(0x20 | horizontal)); // bottom aligned, horizontal alignment
    b.u8(0); // rotation
    b.u8(0); // indent, shrink, reading order
    // Attributes this XF sets itself: 0x04 number format, 0x10 alignment.
    b.u8(style ? 0xF4 : quint8((horizontal ? 0x10 : 0) | (numberFormat ? 0x04 : 0)));
    b.u32(0); // borders
    b.u32(0);
    b.u16(0x20C0); // pattern colours: system foreground and background
    return b.data;
}

// Index of the first cell XF: workbookStream writes 15 style XFs first, so cell XFs 15, 16, 17 and
// 18 are general, centred, right and date (DateXf).
constexpr int FirstCellXf = 15;

// Picks the cell XF for a grid cell: centred wins over right when both bits are set, and anything
// else, left included, gets the general XF 15.
int cellXf(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return FirstCellXf + 1;
    if (a & Qt::AlignRight)
        return FirstCellXf + 2;
    return FirstCellXf;
}

// The shared strings, split over CONTINUE records as the format requires, with the EXTSST
// index of every bucket's first string.
void writeStrings(Stream& s, const QStringList& strings, quint32 references)
{
    // Strings per EXTSST bucket: at least 8, otherwise enough to keep about 128 buckets; 100
    // strings give 8 per bucket, 2000 strings give (2000 + 127) / 128 = 16.
    const int perBucket = std::max(8, int((strings.size() + 127) / 128));
    struct Bucket {
        quint32 position;
        quint16 offset;
    };
    QVector<Bucket> buckets;

    QByteArray record;
    quint16 recordType = SST;
    qsizetype recordStart = s.pos();
    // Writes the collected body as a record of the current type and starts the next one;
    // recordStart is reset so that bucket positions stay absolute stream offsets.
    auto flush = [&](quint16 nextType) {
        s.record(recordType, record);
        record.clear();
        recordType = nextType;
        recordStart = s.pos();
    };
    Bytes head;
    head.u32(references);
    head.u32(quint32(strings.size()));
    record = head.data;
    for (int i = 0; i < strings.size(); ++i) {
        const QString& str = strings[i];
        // A string's 3-byte header is never split: it moves to a new CONTINUE unless the header
        // and at least one 2-byte character still fit.
        if (record.size() + 3 + 2 > MaxRecordData)
            flush(CONTINUE);
        if (i % perBucket == 0) {
            // The offset includes the 4-byte record header, so the first string, right after the
            // 8-byte SST head, lies at offset 12, which is stream position recordStart + 12.
            const qsizetype offset = 4 + record.size();
            buckets.append({ quint32(recordStart + offset), quint16(offset) });
        }
        Bytes h;
        h.u16(quint16(str.size()));
        h.u8(1); // UTF-16
        record += h.data;
        qsizetype done = 0;
        while (done < str.size()) {
            // Room is counted in whole UTF-16 units, so a character is never cut between two
            // records.
            const qsizetype room = (MaxRecordData - record.size()) / 2;
            if (room <= 0) {
                flush(CONTINUE);
                // A string continued in a new CONTINUE record needs its option flag again before
                // its remaining characters.
                record.append(char(1)); // the rest of the string, UTF-16 as well
                continue;
            }
            const qsizetype n = std::min(room, str.size() - done);
            Bytes chars;
            chars.utf16(str.mid(done, n));
            record += chars.data;
            done += n;
        }
    }
    // Writes the last SST or CONTINUE body; EXTSST is then written directly, so the type handed to
    // flush here is not used again.
    flush(EXTSST);
    Bytes ext;
    ext.u16(quint16(perBucket));
    for (const Bucket& b : buckets) {
        ext.u32(b.position);
        ext.u16(b.offset);
        ext.u16(0);
    }
    s.record(EXTSST, ext.data);
}

// One worksheet of the report grid, plus the place in the stream where its BOUNDSHEET's offset
// field lies.
struct Sheet {
    int firstRow = 0; // grid rows [firstRow, endRow)
    int endRow = 0;
    qsizetype boundSheetOffsetAt = 0; // where its BOUNDSHEET keeps the stream position
};

void writeBoundSheet(Stream& s, const QString& name, qsizetype& offsetAt)
{
    Bytes b;
    b.u32(0); // patched when the sheet is written
    b.u8(0); // visible
    b.u8(0); // worksheet
    b.u8(quint8(name.size()));
    b.u8(1);
    b.utf16(name);
    // The offset field is the first u32 of the body, which comes right after the 4-byte record
    // header.
    offsetAt = s.pos() + 4;
    s.record(BOUNDSHEET, b.data);
}

void writeWindow2(Stream& s, bool selected)
{
    Bytes b;
    b.u16(selected ? 0x06B6 : 0x00B6); // grid lines, headers, the first sheet selected
    b.u16(0);
    b.u16(0);
    b.u32(0x40);
    b.u16(0);
    b.u16(0);
    b.u32(0);
    s.record(WINDOW2, b.data);
}

void writeLabel(Stream& s, int row, int column, int xfIndex, int string)
{
    Bytes b;
    b.u16(quint16(row));
    b.u16(quint16(column));
    b.u16(quint16(xfIndex));
    b.u32(quint32(string));
    s.record(LABELSST, b.data);
}

// The double's bits go out low word first, so all 8 bytes are little-endian like the rest of the
// record.
void writeNumber(Stream& s, int row, int column, int xfIndex, double value)
{
    Bytes b;
    b.u16(quint16(row));
    b.u16(quint16(column));
    b.u16(quint16(xfIndex));
    quint64 bits;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    b.u32(quint32(bits));
    b.u32(quint32(bits >> 32));
    s.record(NUMBER, b.data);
}

// A typed sheet: the header as texts, then numbers, date-times and texts as they are.
void writeTypedSheet(Stream& s, const TypedSheet& sheet, const QHash<QString, int>& stringIndex)
{
    s.record(BOF, bof(0x0010));
    // Every typed column gets a fixed 35 mm width and the general XF.
    for (int c = 0; c < sheet.columns(); ++c) {
        Bytes b;
        b.u16(quint16(c));
        b.u16(quint16(c));
        b.u16(quint16(XlsWriter::columnWidthUnits(35)));
        b.u16(FirstCellXf);
        b.u16(0);
        b.u16(0);
        s.record(COLINFO, b.data);
    }
    {
        Bytes b;
        b.u32(0);
        // One row more than sheet.rows, because the header takes row 0.
        b.u32(quint32(sheet.rows + 1));
        b.u16(0);
        b.u16(quint16(sheet.columns()));
        b.u16(0);
        s.record(DIMENSIONS, b.data);
    }
    for (int c = 0; c < sheet.columns(); ++c)
        writeLabel(s, 0, c, FirstCellXf, stringIndex.value(sheet.header[c]));
    // Data row r is written to sheet row r + 1, below the header.
    for (int r = 0; r < sheet.rows; ++r) {
        for (int c = 0; c < sheet.columns(); ++c) {
            const SheetCell cell = sheet.cell(r, c);
            switch (cell.kind) {
            // Empty cells get no record at all.
            case SheetCell::Kind::Empty:
                break;
            case SheetCell::Kind::Text:
                writeLabel(s, r + 1, c, FirstCellXf,
                    stringIndex.value(cell.text.left(XlsWriter::MaxCellText)));
                break;
            case SheetCell::Kind::Number:
                writeNumber(s, r + 1, c, FirstCellXf, cell.number);
                break;
            case SheetCell::Kind::DateTime:
                // Date-times are stored as spreadsheet serial numbers and shown through the custom
                // date format of DateXf.
                writeNumber(s, r + 1, c, XlsWriter::DateXf, spreadsheetSerialDate(cell.time));
                break;
            }
        }
    }
    writeWindow2(s, false);
    s.record(EOF_, {});
}

}

int XlsWriter::columnWidthUnits(double mm)
{
    const double pixels = mm / 25.4 * 96;
    const double characters = std::max(0.0, (pixels - 5) / 7);
    return std::clamp(int(characters * 256 + 0.5), 0, 255 * 256);
}

QByteArray XlsWriter::workbookStream(const DataGrid& grid, const ExtraSheets* extra)
{
    // Strings in order of first use; a cell refers to its string by index.
    QStringList strings;
    QHash<QString, int> stringIndex;
    quint32 references = 0;
    // Counts every use in references, duplicates included, but adds each truncated text to strings
    // only once; the truncation matches the lookups made when the cells are written.
    auto useString = [&](const QString& full) {
        const QString text = full.left(MaxCellText);
        ++references;
        if (!stringIndex.contains(text)) {
            stringIndex.insert(text, int(strings.size()));
            strings.append(text);
        }
    };
    for (const GridRow& row : grid.rows) {
        for (const GridCell& c : row.cells) {
            // Empty grid texts get no string here and no cell record later.
            if (!c.text.isEmpty())
                useString(c.text);
        }
    }
    // The typed sheets are fetched once and reused, so the strings collected here and the cells
    // written later come from the same data.
    const QVector<TypedSheet> typed = extra ? extra->sheets(MaxRows) : QVector<TypedSheet>();
    for (const TypedSheet& sheet : typed) {
        for (const QString& h : sheet.header)
            useString(h);
        for (int r = 0; r < sheet.rows; ++r) {
            for (int c = 0; c < sheet.columns(); ++c) {
                const SheetCell cell = sheet.cell(r, c);
                if (cell.kind == SheetCell::Kind::Text)
                    useString(cell.text);
            }
        }
    }

    QVector<Sheet> sheets;
    // The condition gives at least one sheet even for an empty grid; 70000 rows give sheets with
    // rows 0..65535 and 65536..69999.
    for (int r = 0; r < grid.rows.size() || sheets.isEmpty(); r += MaxRows)
        sheets.append({ r, std::min(int(grid.rows.size()), r + MaxRows), 0 });

    Stream s;
    s.record(BOF, bof(0x0005));
    {
        Bytes b;
        b.u16(1200); // UTF-16
        s.record(CODEPAGE, b.data);
    }
    {
        Bytes b;
        b.u16(0);
        b.u16(0);
        b.u16(0x3000);
        b.u16(0x1E00);
        b.u16(0x0038);
        b.u16(0); // active sheet
        b.u16(0); // first tab shown
        b.u16(1); // selected tabs
        b.u16(600); // tab bar width ratio
        s.record(WINDOW1, b.data);
    }
    // Readers skip font index 4, so five fonts make the first four usable.
    for (int i = 0; i < 5; ++i)
        s.record(FONT, font(i == 1));
    {
        const QString mask = QStringLiteral("dd.mm.yyyy hh:mm:ss");
        Bytes b;
        b.u16(DateFormatIndex);
        b.u16(quint16(mask.size()));
        b.u8(1);
        b.utf16(mask);
        s.record(FORMAT, b.data);
    }
    // This XF order must match FirstCellXf, cellXf and DateXf, and DateFormatIndex ties XF 18 to
    // the FORMAT record above.
    for (int i = 0; i < FirstCellXf; ++i)
        s.record(XF, xf(true, 0));
    s.record(XF, xf(false, 0));
    s.record(XF, xf(false, 2));
    s.record(XF, xf(false, 3));
    s.record(XF, xf(false, 0, DateFormatIndex));
    {
        Bytes b;
        b.u16(0x8000); // built-in style of XF 0
        b.u8(0); // Normal
        b.u8(0xFF);
        s.record(STYLE, b.data);
    }
    // All BOUNDSHEET records come before the string table and the sheets, so their offset fields
    // stay 0 here and are patched below.
    for (int i = 0; i < sheets.size(); ++i) {
        const QString name
            = sheets.size() == 1 ? QStringLiteral("Sheet1") : QStringLiteral("Sheet%1").arg(i + 1);
        writeBoundSheet(s, name, sheets[i].boundSheetOffsetAt);
    }
    QVector<qsizetype> typedOffsetAt(typed.size());
    for (int i = 0; i < typed.size(); ++i)
        writeBoundSheet(s, typed[i].name, typedOffsetAt[i]);
    writeStrings(s, strings, references);
    // Ends the globals substream.
    s.record(EOF_, {});

    // Grid columns past MaxColumns get no width and no cells.
    const int columns = std::min(grid.columnCount(), MaxColumns);
    for (int i = 0; i < sheets.size(); ++i) {
        const Sheet& sheet = sheets[i];
        // The sheet's BOF starts at the current position, which its BOUNDSHEET must point to.
        s.patch32(sheet.boundSheetOffsetAt, quint32(s.pos()));
        s.record(BOF, bof(0x0010));
        for (int c = 0; c < columns; ++c) {
            Bytes b;
            b.u16(quint16(c));
            b.u16(quint16(c));
            b.u16(quint16(columnWidthUnits(grid.columnWidth(c))));
            b.u16(FirstCellXf);
            b.u16(0);
            b.u16(0);
            s.record(COLINFO, b.data);
        }
        {
            Bytes b;
            b.u32(0);
            // The last row and last column are given as one past the end, counted from the sheet's
            // own row 0.
            b.u32(quint32(sheet.endRow - sheet.firstRow));
            b.u16(0);
            b.u16(quint16(columns));
            b.u16(0);
            s.record(DIMENSIONS, b.data);
        }
        struct Merge {
            quint16 row1, row2, col1, col2;
        };
        QVector<Merge> merges;
        for (int r = sheet.firstRow; r < sheet.endRow; ++r) {
            const quint16 row = quint16(r - sheet.firstRow);
            for (const GridCell& c : grid.rows[r].cells) {
                if (c.column >= MaxColumns)
                    continue;
                const int lastCol = std::min(c.column + c.columnSpan, MaxColumns) - 1;
                // A span is clipped at the column limit and at the sheet's last row, so a block
                // that crosses into the next sheet is merged only on this one. A cell at column 3
                // with columnSpan 2 merges columns 3 to 4.
                const int lastRow = std::min(r + c.rowSpan, sheet.endRow) - 1 - sheet.firstRow;
                // Single cells get no merge, while empty spanned cells are still merged before the
                // text check below skips them.
                if (lastCol > c.column || lastRow > row)
                    merges.append({ row, quint16(lastRow), quint16(c.column), quint16(lastCol) });
                if (c.text.isEmpty())
                    continue;
                Bytes b;
                b.u16(row);
                b.u16(quint16(c.column));
                b.u16(quint16(cellXf(c.alignment)));
                b.u32(quint32(stringIndex.value(c.text.left(MaxCellText))));
                s.record(LABELSST, b.data);
            }
        }
        // Only the first report sheet is shown as selected.
        writeWindow2(s, i == 0);
        // At most 1026 ranges go into one record, since 2 + 1026 * 8 = 8210 bytes stays under
        // MaxRecordData.
        for (int m = 0; m < merges.size(); m += 1026) {
            const int n = std::min(int(merges.size()) - m, 1026);
            Bytes b;
            b.u16(quint16(n));
            for (int k = m; k < m + n; ++k) {
                b.u16(merges[k].row1);
                b.u16(merges[k].row2);
                b.u16(merges[k].col1);
                b.u16(merges[k].col2);
            }
            s.record(MERGEDCELLS, b.data);
        }
        s.record(EOF_, {});
    }
    for (int i = 0; i < typed.size(); ++i) {
        // Typed sheets follow the report's sheets, both in the BOUNDSHEET list and in the stream.
        s.patch32(typedOffsetAt[i], quint32(s.pos()));
        writeTypedSheet(s, typed[i], stringIndex);
    }
    return s.bytes;
}

QByteArray XlsWriter::document(const DataGrid& grid, const ExtraSheets* extra)
{
    // The stream is stored in a compound file under the name Workbook.
    return CompoundFile::build(QStringLiteral("Workbook"), workbookStream(grid, extra));
}

void XlsWriter::write(const PreparedReport& report, const QString& path, const ExtraSheets* extra)
{
    // Only the report's data bands become the grid, and SafeFile::write puts the bytes at path.
    SafeFile::write(
        path, document(DataGrid::fromReport(report, DataGrid::Selection::DataBands), extra));
}
