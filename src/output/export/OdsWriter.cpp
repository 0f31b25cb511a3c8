/*
 * Builds an OpenDocument spreadsheet of a prepared report in memory and writes it with SafeFile in
 * one step. write makes a DataGrid of the data bands. content first names one style per cell look
 * and one per column width, then writes one table per report page, emitting rows as raw bytes
 * through RowWriter, and appends the typed extra sheets. document packs content with the manifest,
 * styles and meta parts into a ZipArchive, with the mimetype entry first and uncompressed. The
 * style names in the cellStyles hash are the state shared between the style pass and RowWriter, so
 * the style pass must run before any row is written.
 */
#include "output/export/OdsWriter.h"

#include "output/export/ExportInfo.h"
#include "output/export/SafeFile.h"
#include "output/export/SpreadsheetSheets.h"

#include <QBuffer>
#include <QHash>
#include <QXmlStreamWriter>
#include <ctime>
#include <zip.h>

namespace {

const QString OfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString StyleNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString TextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString TableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString NumberNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0");
const QString FoNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString MetaNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:meta:1.0");
const QString DcNs = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString ManifestNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");
// These bytes form both the mimetype entry and the media type of the manifest's root entry.
const QByteArray MimeType = QByteArrayLiteral("application/vnd.oasis.opendocument.spreadsheet");

class Xml {
public:
    // The stream writer writes into m_buffer, which fills m_bytes. writeRaw adds to the same
    // buffer, so any start tag the writer left open must be closed before raw bytes follow.
    Xml()
        : m_buffer(&m_bytes)
    {
        m_buffer.open(QIODevice::WriteOnly);
        w.setDevice(&m_buffer);
        w.writeStartDocument();
    }
    // Bytes written as they stand, between the stream writer's own calls.
    void writeRaw(const QByteArray& bytes) { m_buffer.write(bytes); }
    QByteArray finish()
    {
        w.writeEndDocument();
        m_buffer.close();
        return m_bytes;
    }
    QXmlStreamWriter w;

private:
    // Declared before m_buffer, so it already exists when m_buffer is constructed on it.
    QByteArray m_bytes;
    QBuffer m_buffer;
};

// The look of a cell (alignment and background) as one number, for the style it gets.
quint64 cellStyleKey(const GridCell& c)
{
    // Alignment goes above bit 33, bit 32 marks a valid background and the low 32 bits hold its
    // RGBA. The flag keeps an invalid colour apart from a valid transparent black. Right-aligned
    // with no background gives 2 << 33 = 0x400000000.
    return quint64(c.alignment) << 33 | (c.background.isValid() ? quint64(1) << 32 : 0)
        | (c.background.isValid() ? quint64(c.background.rgba()) : 0);
}

// Runs of blanks collapse in ODF text unless written as <text:s>.
void writeParagraph(QXmlStreamWriter& w, const QString& text)
{
    // For "a  b" the first run writes "a". Two blanks follow, with a word before and text after,
    // so one stays literal and the other becomes <text:s/> without a count, and then "b" is
    // written.
    w.writeStartElement(TextNs, QStringLiteral("p"));
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        int j = i;
        while (j < n && text[j] != QLatin1Char(' '))
            ++j;
        if (j > i)
            w.writeCharacters(text.mid(i, j - i));
        int blanks = 0;
        while (j < n && text[j] == QLatin1Char(' ')) {
            ++blanks;
            ++j;
        }
        // One blank between words stays literal; leading, trailing and repeated ones are counted.
        int literal = (blanks > 0 && i < j - blanks && j < n) ? 1 : 0;
        if (literal)
            w.writeCharacters(QStringLiteral(" "));
        if (blanks - literal > 0) {
            w.writeEmptyElement(TextNs, QStringLiteral("s"));
            if (blanks - literal > 1)
                w.writeAttribute(TextNs, QStringLiteral("c"), QString::number(blanks - literal));
        }
        i = j;
    }
    w.writeEndElement();
}

void writeEmptyCells(QXmlStreamWriter& w, int count)
{
    // Nothing is written for zero or fewer cells, and a count above 1 becomes one element with
    // number-columns-repeated.
    if (count <= 0)
        return;
    w.writeEmptyElement(TableNs, QStringLiteral("table-cell"));
    if (count > 1)
        w.writeAttribute(
            TableNs, QStringLiteral("number-columns-repeated"), QString::number(count));
}

// The rows of a sheet are most of the file: they are written as bytes straight away rather than
// through the stream writer, which looks up every element's namespace and escapes per call.
class RowWriter {
public:
    // Holds references to the output bytes and the style names, so both must outlive it. Rows must
    // list their cells sorted by column, as DataGrid builds them, because row() only looks at the
    // next unused cell.
    RowWriter(QByteArray& out, const QHash<quint64, QByteArray>& styles)
        : m_out(out)
        , m_styles(styles)
    {
    }

    void row(const GridRow& row)
    {
        m_out += "<table:table-row>";
        // Walk the columns: covered ranges from rows above, cells of this row, empty gaps.
        int column = 0;
        int next = 0;
        const int end = row.endColumn();
        while (column < end) {
            int coveredEnd = -1;
            // When several covered ranges hold the column, the last one listed decides how far to
            // skip.
            for (const auto& range : row.covered) {
                if (range.first <= column && column < range.second)
                    coveredEnd = range.second;
            }
            if (coveredEnd > column) {
                covered(coveredEnd - column);
                column = coveredEnd;
                continue;
            }
            if (next < row.cells.size() && row.cells[next].column == column) {
                const GridCell& c = row.cells[next++];
                m_out += "<table:table-cell table:style-name=\"";
                // Every cell's key was registered by content's style pass before any row is
                // written, so this lookup finds its ce name.
                m_out += m_styles.value(cellStyleKey(c));
                m_out += '"';
                if (c.columnSpan > 1)
                    number(" table:number-columns-spanned=\"", c.columnSpan);
                if (c.rowSpan > 1)
                    number(" table:number-rows-spanned=\"", c.rowSpan);
                // A cell with no text closes at once and gets no value type.
                if (c.text.isEmpty()) {
                    m_out += "/>";
                } else {
                    m_out += " office:value-type=\"string\">";
                    paragraph(c.text);
                    m_out += "</table:table-cell>";
                }
                // The columns a spanning cell reaches past its own are written as covered cells
                // straight after it.
                covered(c.columnSpan - 1);
                column += c.columnSpan;
                continue;
            }
            // An empty gap up to the next cell or covered range.
            int gapEnd = next < row.cells.size() ? row.cells[next].column : end;
            for (const auto& range : row.covered) {
                if (range.first > column)
                    gapEnd = std::min(gapEnd, range.first);
            }
            emptyCells(gapEnd - column);
            column = gapEnd;
        }
        // A row with no cells and nothing covered still gets one empty cell.
        if (end == 0)
            emptyCells(1);
        m_out += "</table:table-row>";
    }

    // count cells of one kind ("table-cell" empty, "covered-table-cell" under a span) in a row.
    void repeated(const char* element, int count)
    {
        // Shared by empty and covered cells: nothing for a count of zero or less, and one element
        // with a repeat count for more than one.
        if (count <= 0)
            return;
        m_out += "<table:";
        m_out += element;
        if (count > 1)
            number(" table:number-columns-repeated=\"", count);
        m_out += "/>";
    }
    void emptyCells(int count) { repeated("table-cell", count); }
    void covered(int count) { repeated("covered-table-cell", count); }

private:
    // Writes attribute (which includes its opening quote), the number and the closing quote.
    void number(const char* attribute, int n)
    {
        m_out += attribute;
        m_out += QByteArray::number(n);
        m_out += '"';
    }

    void characters(QStringView text)
    {
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            // The text comes from cleaned grid cells, so there is nothing below 32 to escape.
            // ASCII is escaped by hand, and the four XML-special characters become entities.
            const char16_t u = text[i].unicode();
            if (u >= 0x80) {
                // The rest of a run of other characters in one go, surrogate pairs whole.
                qsizetype j = i + 1;
                while (j < n && text[j].unicode() >= 0x80)
                    ++j;
                // Both halves of a surrogate pair are at or above 0x80, so they fall in the same
                // run and are converted to UTF-8 together.
                m_out += text.mid(i, j - i).toUtf8();
                i = j - 1;
                continue;
            }
            switch (u) {
            case '<':
                m_out += "&lt;";
                break;
            case '>':
                m_out += "&gt;";
                break;
            case '&':
                m_out += "&amp;";
                break;
            case '"':
                m_out += "&quot;";
                break;
            default:
                m_out += char(u);
            }
        }
    }

    // Runs of blanks collapse in ODF text unless written as <text:s>.
    void paragraph(const QString& text)
    {
        // Same rules as writeParagraph: " a" gives <text:s/> before "a", since a leading blank has
        // no word before it, and "a " gives "a" followed by <text:s/>.
        m_out += "<text:p>";
        int i = 0;
        const int n = int(text.size());
        while (i < n) {
            int j = i;
            while (j < n && text[j] != QLatin1Char(' '))
                ++j;
            if (j > i)
                characters(QStringView(text).mid(i, j - i));
            int blanks = 0;
            while (j < n && text[j] == QLatin1Char(' ')) {
                ++blanks;
                ++j;
            }
            // One blank between words stays literal; leading, trailing and repeated ones are
            // counted.
            int literal = (blanks > 0 && i < j - blanks && j < n) ? 1 : 0;
            if (literal)
                m_out += ' ';
            if (blanks - literal > 0) {
                m_out += "<text:s";
                if (blanks - literal > 1)
                    number(" text:c=\"", blanks - literal);
                m_out += "/>";
            }
            i = j;
        }
        m_out += "</text:p>";
    }

    QByteArray& m_out;
    const QHash<quint64, QByteArray>& m_styles;
};

// The date-time cells' display: day.month.year hours:minutes:seconds.
void writeDateStyles(QXmlStreamWriter& w)
{
    // Written only when typed sheets follow, since NumberNs is declared only then. The long form
    // asks for two-digit parts, with four digits for the year.
    w.writeStartElement(NumberNs, QStringLiteral("date-style"));
    w.writeAttribute(StyleNs, QStringLiteral("name"), QStringLiteral("N1"));
    auto part = [&w](const char* element, bool longForm) {
        w.writeEmptyElement(NumberNs, QLatin1String(element));
        if (longForm)
            w.writeAttribute(NumberNs, QStringLiteral("style"), QStringLiteral("long"));
    };
    auto text = [&w](const char* t) {
        w.writeTextElement(NumberNs, QStringLiteral("text"), QLatin1String(t));
    };
    part("day", true);
    text(".");
    part("month", true);
    text(".");
    part("year", true);
    text(" ");
    part("hours", true);
    text(":");
    part("minutes", true);
    text(":");
    part("seconds", true);
    w.writeEndElement();
    // ceDate ties the date cells of the typed sheets to the N1 display.
    w.writeStartElement(StyleNs, QStringLiteral("style"));
    w.writeAttribute(StyleNs, QStringLiteral("name"), QStringLiteral("ceDate"));
    w.writeAttribute(StyleNs, QStringLiteral("family"), QStringLiteral("table-cell"));
    w.writeAttribute(StyleNs, QStringLiteral("data-style-name"), QStringLiteral("N1"));
    w.writeEndElement();
    w.writeStartElement(StyleNs, QStringLiteral("style"));
    // coTyped gives every column of a typed sheet the same 35 mm width.
    w.writeAttribute(StyleNs, QStringLiteral("name"), QStringLiteral("coTyped"));
    w.writeAttribute(StyleNs, QStringLiteral("family"), QStringLiteral("table-column"));
    w.writeEmptyElement(StyleNs, QStringLiteral("table-column-properties"));
    w.writeAttribute(StyleNs, QStringLiteral("column-width"), QStringLiteral("35mm"));
    w.writeEndElement();
}

void writeTypedSheet(QXmlStreamWriter& w, const TypedSheet& sheet)
{
    // One column element repeated sheet.columns() times, a header row of strings, then sheet.rows
    // rows read cell by cell.
    w.writeStartElement(TableNs, QStringLiteral("table"));
    w.writeAttribute(TableNs, QStringLiteral("name"), sheet.name);
    w.writeEmptyElement(TableNs, QStringLiteral("table-column"));
    w.writeAttribute(TableNs, QStringLiteral("style-name"), QStringLiteral("coTyped"));
    w.writeAttribute(
        TableNs, QStringLiteral("number-columns-repeated"), QString::number(sheet.columns()));
    w.writeStartElement(TableNs, QStringLiteral("table-row"));
    for (const QString& h : sheet.header) {
        w.writeStartElement(TableNs, QStringLiteral("table-cell"));
        w.writeAttribute(OfficeNs, QStringLiteral("value-type"), QStringLiteral("string"));
        writeParagraph(w, h);
        w.writeEndElement();
    }
    w.writeEndElement();
    for (int r = 0; r < sheet.rows; ++r) {
        w.writeStartElement(TableNs, QStringLiteral("table-row"));
        for (int c = 0; c < sheet.columns(); ++c) {
            const SheetCell cell = sheet.cell(r, c);
            switch (cell.kind) {
            // An empty cell is written as an empty element, so continue skips the writeEndElement
            // that the other kinds need.
            case SheetCell::Kind::Empty:
                writeEmptyCells(w, 1);
                continue;
            case SheetCell::Kind::Text:
                w.writeStartElement(TableNs, QStringLiteral("table-cell"));
                w.writeAttribute(OfficeNs, QStringLiteral("value-type"), QStringLiteral("string"));
                writeParagraph(w, cell.text);
                break;
            case SheetCell::Kind::Number: {
                // The shortest text that reads back as the same double.
                const QString v = QString::number(cell.number, 'g', QLocale::FloatingPointShortest);
                w.writeStartElement(TableNs, QStringLiteral("table-cell"));
                w.writeAttribute(OfficeNs, QStringLiteral("value-type"), QStringLiteral("float"));
                // The same shortest text serves as the stored value and as the shown paragraph.
                w.writeAttribute(OfficeNs, QStringLiteral("value"), v);
                w.writeTextElement(TextNs, QStringLiteral("p"), v);
                break;
            }
            case SheetCell::Kind::DateTime: {
                // date-value takes the ISO form without a zone, and the paragraph shows the
                // day-first form that N1 also displays.
                const QString iso = cell.time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
                w.writeStartElement(TableNs, QStringLiteral("table-cell"));
                w.writeAttribute(TableNs, QStringLiteral("style-name"), QStringLiteral("ceDate"));
                w.writeAttribute(OfficeNs, QStringLiteral("value-type"), QStringLiteral("date"));
                w.writeAttribute(OfficeNs, QStringLiteral("date-value"), iso);
                w.writeTextElement(TextNs, QStringLiteral("p"),
                    cell.time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
                break;
            }
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
}

// Two decimals and the unit, so 25.4 becomes "25.40mm".
QString mm(double v) { return QString::number(v, 'f', 2) + QStringLiteral("mm"); }

QByteArray manifest()
{
    Xml x;
    QXmlStreamWriter& w = x.w;
    w.writeNamespace(ManifestNs, QStringLiteral("manifest"));
    w.writeStartElement(ManifestNs, QStringLiteral("manifest"));
    w.writeAttribute(ManifestNs, QStringLiteral("version"), QStringLiteral("1.2"));
    auto entry = [&](const QString& path, const QString& type) {
        w.writeEmptyElement(ManifestNs, QStringLiteral("file-entry"));
        w.writeAttribute(ManifestNs, QStringLiteral("full-path"), path);
        // Only the root entry "/" carries the version attribute.
        if (path == u"/")
            w.writeAttribute(ManifestNs, QStringLiteral("version"), QStringLiteral("1.2"));
        w.writeAttribute(ManifestNs, QStringLiteral("media-type"), type);
    };
    entry(QStringLiteral("/"), QString::fromLatin1(MimeType));
    entry(QStringLiteral("content.xml"), QStringLiteral("text/xml"));
    entry(QStringLiteral("styles.xml"), QStringLiteral("text/xml"));
    entry(QStringLiteral("meta.xml"), QStringLiteral("text/xml"));
    w.writeEndElement();
    return x.finish();
}

QByteArray styles()
{
    Xml x;
    QXmlStreamWriter& w = x.w;
    w.writeNamespace(OfficeNs, QStringLiteral("office"));
    w.writeNamespace(StyleNs, QStringLiteral("style"));
    w.writeNamespace(FoNs, QStringLiteral("fo"));
    w.writeStartElement(OfficeNs, QStringLiteral("document-styles"));
    w.writeAttribute(OfficeNs, QStringLiteral("version"), QStringLiteral("1.2"));
    w.writeStartElement(OfficeNs, QStringLiteral("styles"));
    // The default cell style sets Arial at 10pt for every cell that does not override it.
    w.writeStartElement(StyleNs, QStringLiteral("default-style"));
    w.writeAttribute(StyleNs, QStringLiteral("family"), QStringLiteral("table-cell"));
    w.writeEmptyElement(StyleNs, QStringLiteral("text-properties"));
    w.writeAttribute(StyleNs, QStringLiteral("font-name"), QStringLiteral("Arial"));
    w.writeAttribute(FoNs, QStringLiteral("font-size"), QStringLiteral("10pt"));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    return x.finish();
}

QByteArray meta(const QString& title)
{
    Xml x;
    QXmlStreamWriter& w = x.w;
    w.writeNamespace(OfficeNs, QStringLiteral("office"));
    w.writeNamespace(MetaNs, QStringLiteral("meta"));
    w.writeNamespace(DcNs, QStringLiteral("dc"));
    w.writeStartElement(OfficeNs, QStringLiteral("document-meta"));
    w.writeAttribute(OfficeNs, QStringLiteral("version"), QStringLiteral("1.2"));
    w.writeStartElement(OfficeNs, QStringLiteral("meta"));
    w.writeTextElement(MetaNs, QStringLiteral("generator"), ExportInfo::generator());
    // The generator is always written, and a dc:title only for a non-empty title.
    if (!title.isEmpty())
        w.writeTextElement(DcNs, QStringLiteral("title"), title);
    w.writeEndElement();
    w.writeEndElement();
    return x.finish();
}

// A zip archive built in memory, so that the file itself is written in one safe step.
class ZipArchive {
public:
    ZipArchive()
    {
        zip_error_init(&m_error);
        // An empty growable buffer source: the archive is written into it, and ZIP_TRUNCATE starts
        // the archive empty.
        m_source = zip_source_buffer_create(nullptr, 0, 0, &m_error);
        if (!m_source)
            fail();
        // zip_source_keep adds a reference, so the source outlives zip_close and the finished
        // archive can be read back from it in finish.
        zip_source_keep(m_source);
        m_zip = zip_open_from_source(m_source, ZIP_TRUNCATE, &m_error);
        if (!m_zip)
            fail();
    }
    ~ZipArchive()
    {
        // m_zip is still set only if finish did not close it, so an unfinished archive is
        // discarded here. The kept source reference is released either way.
        if (m_zip)
            zip_discard(m_zip);
        if (m_source)
            zip_source_free(m_source);
        zip_error_fini(&m_error);
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    void add(const char* name, QByteArray bytes, bool compressed)
    {
        // The bytes stay in m_kept because the buffer source refers to them without copying (freep
        // 0), and libzip reads them only at zip_close.
        m_kept.append(std::move(bytes));
        const QByteArray& data = m_kept.constLast();
        zip_source_t* s = zip_source_buffer(m_zip, data.constData(), zip_uint64_t(data.size()), 0);
        if (!s)
            failZip();
        // ZIP_FL_OVERWRITE replaces an entry of the same name instead of failing.
        zip_int64_t index = zip_file_add(m_zip, name, s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // A failed zip_file_add leaves the source with the caller, so it is freed here before
            // throwing.
            zip_source_free(s);
            failZip();
        }
        // The fastest level: the markup repeats itself so much that it packs nearly as well.
        if (zip_set_file_compression(
                m_zip, zip_uint64_t(index), compressed ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 1)
            < 0)
            failZip();
        // Each entry is stamped with the current time.
        zip_file_set_mtime(m_zip, zip_uint64_t(index), time(nullptr), 0);
    }

    QByteArray finish()
    {
        // zip_close writes the archive into the source. m_zip is cleared just after, so the
        // destructor does not discard a closed archive, while a failed close leaves m_zip for the
        // destructor.
        if (zip_close(m_zip) < 0)
            failZip();
        m_zip = nullptr;
        zip_stat_t st;
        // The source is stat'ed for its size and then read back in one call. A short read throws
        // rather than returning part of an archive.
        if (zip_source_stat(m_source, &st) < 0 || zip_source_open(m_source) < 0)
            fail(zip_source_error(m_source));
        QByteArray out(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t n = zip_source_read(m_source, out.data(), st.size);
        zip_source_close(m_source);
        if (n != zip_int64_t(st.size))
            fail(zip_source_error(m_source));
        return out;
    }

private:
    [[noreturn]] void fail(zip_error_t* e = nullptr)
    {
        // Reports libzip's message for the given error, or for the constructor's own error when
        // none is given.
        throw ExportError(QStringLiteral("Cannot build the spreadsheet: %1")
                              .arg(QString::fromUtf8(zip_error_strerror(e ? e : &m_error))));
    }
    [[noreturn]] void failZip() { fail(zip_get_error(m_zip)); }

    zip_error_t m_error;
    zip_source_t* m_source = nullptr;
    zip_t* m_zip = nullptr;
    QList<QByteArray> m_kept;
};

}

QByteArray OdsWriter::content(const DataGrid& grid, const ExtraSheets* extra)
{
    // Styles first: one per column width and one per look of a cell.
    QHash<quint64, QByteArray> cellStyles;
    // The first cell with each look names its style in order of appearance: a left-aligned plain
    // cell first gives ce1, then a right-aligned one gives ce2. styleSamples keeps that first cell
    // to describe the style.
    QVector<const GridCell*> styleSamples;
    for (const GridRow& row : grid.rows) {
        for (const GridCell& c : row.cells) {
            const quint64 key = cellStyleKey(c);
            if (!cellStyles.contains(key)) {
                cellStyles.insert(key, "ce" + QByteArray::number(styleSamples.size() + 1));
                styleSamples.append(&c);
            }
        }
    }

    Xml x;
    QXmlStreamWriter& w = x.w;
    w.writeNamespace(OfficeNs, QStringLiteral("office"));
    w.writeNamespace(StyleNs, QStringLiteral("style"));
    w.writeNamespace(TextNs, QStringLiteral("text"));
    w.writeNamespace(TableNs, QStringLiteral("table"));
    w.writeNamespace(FoNs, QStringLiteral("fo"));
    // The number namespace is declared only when the date styles of the typed sheets are written.
    if (extra)
        w.writeNamespace(NumberNs, QStringLiteral("number"));
    w.writeStartElement(OfficeNs, QStringLiteral("document-content"));
    w.writeAttribute(OfficeNs, QStringLiteral("version"), QStringLiteral("1.2"));

    w.writeStartElement(OfficeNs, QStringLiteral("automatic-styles"));
    // Column styles co1 to coN carry the grid's column widths in millimetres and are shared by
    // every page's table.
    for (int c = 0; c < grid.columnCount(); ++c) {
        w.writeStartElement(StyleNs, QStringLiteral("style"));
        w.writeAttribute(StyleNs, QStringLiteral("name"), QStringLiteral("co%1").arg(c + 1));
        w.writeAttribute(StyleNs, QStringLiteral("family"), QStringLiteral("table-column"));
        w.writeEmptyElement(StyleNs, QStringLiteral("table-column-properties"));
        w.writeAttribute(StyleNs, QStringLiteral("column-width"), mm(grid.columnWidth(c)));
        w.writeEndElement();
    }
    for (int i = 0; i < styleSamples.size(); ++i) {
        const GridCell& c = *styleSamples[i];
        w.writeStartElement(StyleNs, QStringLiteral("style"));
        w.writeAttribute(StyleNs, QStringLiteral("name"), QStringLiteral("ce%1").arg(i + 1));
        w.writeAttribute(StyleNs, QStringLiteral("family"), QStringLiteral("table-cell"));
        if (c.background.isValid()) {
            w.writeEmptyElement(StyleNs, QStringLiteral("table-cell-properties"));
            w.writeAttribute(FoNs, QStringLiteral("background-color"), c.background.name());
        }
        w.writeEmptyElement(StyleNs, QStringLiteral("paragraph-properties"));
        // Centre maps to "center" and right to "end"; anything else becomes "start".
        const QString align = c.alignment & Qt::AlignHCenter ? QStringLiteral("center")
            : c.alignment & Qt::AlignRight                   ? QStringLiteral("end")
                                                             : QStringLiteral("start");
        w.writeAttribute(FoNs, QStringLiteral("text-align"), align);
        w.writeEndElement();
    }
    if (extra)
        writeDateStyles(w);
    w.writeEndElement();

    w.writeStartElement(OfficeNs, QStringLiteral("body"));
    w.writeStartElement(OfficeNs, QStringLiteral("spreadsheet"));
    // An empty grid still gives one sheet, named "Page 1", so the spreadsheet always has a table.
    const int sheets = std::max(1, grid.pageCount);
    // r carries across sheets: grid rows come page after page, so each table takes the rows of its
    // page where the previous one stopped.
    int r = 0;
    for (int s = 0; s < sheets; ++s) {
        w.writeStartElement(TableNs, QStringLiteral("table"));
        w.writeAttribute(TableNs, QStringLiteral("name"), QStringLiteral("Page %1").arg(s + 1));
        for (int c = 0; c < grid.columnCount(); ++c) {
            w.writeEmptyElement(TableNs, QStringLiteral("table-column"));
            w.writeAttribute(
                TableNs, QStringLiteral("style-name"), QStringLiteral("co%1").arg(c + 1));
        }
        if (grid.columnCount() == 0)
            w.writeEmptyElement(TableNs, QStringLiteral("table-column"));
        // Ends the table's start tag, so that the rows can follow as bytes.
        w.writeCharacters(QString());
        QByteArray rows;
        RowWriter rowWriter(rows, cellStyles);
        int written = 0;
        // A sheet takes the rows whose page offset from firstPage is at most its own index.
        while (r < grid.rows.size() && grid.rows[r].page - grid.firstPage <= s) {
            rowWriter.row(grid.rows[r++]);
            ++written;
            // Rows are handed to the stream every time they pass 1 MiB, so the buffer of one sheet
            // stays bounded.
            if (rows.size() > 1 << 20) {
                x.writeRaw(rows);
                rows.clear();
            }
        }
        // A page without rows still gets one row with one empty cell.
        if (written == 0) {
            rows += "<table:table-row>";
            rowWriter.emptyCells(1);
            rows += "</table:table-row>";
        }
        x.writeRaw(rows);
        w.writeEndElement();
    }
    if (extra) {
        // The typed Summary and Readings sheets follow the page tables.
        for (const TypedSheet& sheet : extra->sheets())
            writeTypedSheet(w, sheet);
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    return x.finish();
}

QByteArray OdsWriter::document(const DataGrid& grid, const QString& title, const ExtraSheets* extra)
{
    ZipArchive zip;
    // The mimetype entry goes first and stored without compression, as OpenDocument packages
    // require.
    zip.add("mimetype", MimeType, false);
    zip.add("META-INF/manifest.xml", manifest(), true);
    zip.add("content.xml", content(grid, extra), true);
    zip.add("styles.xml", styles(), true);
    zip.add("meta.xml", meta(title), true);
    return zip.finish();
}

void OdsWriter::write(const PreparedReport& report, const QString& path, const ExtraSheets* extra)
{
    // Only master and detail band objects reach the spreadsheet; page headers and footers are left
    // out.
    const DataGrid grid = DataGrid::fromReport(report, DataGrid::Selection::DataBands);
    SafeFile::write(path, document(grid, reportTitle(report), extra));
}
