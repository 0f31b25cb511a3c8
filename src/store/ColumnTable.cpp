/*
 * Stores a table column by column: each value is kept as raw bits, 4 or 8 bytes wide, in a byte
 * vector of its own column, with one shared UTF-8 pool for text and an optional bitmap of nulls. A
 * column flagged constant holds a single value in constBits and constNull, and materialize()
 * expands it into a full vector only when a different value arrives. The append functions fill row
 * m_rows, setValue() overwrites an existing row, and value() and number() decode the bits by the
 * column's type.
 */
#include "store/ColumnTable.h"

#include <QDateTime>
#include <cmath>
#include <cstring>

namespace {

// INTEGER, FLOAT, DATE and TIME fit in 32 bits; BigInt, Double, Timestamp and the text references
// take 8 bytes.
int widthOf(ColumnTable::Type t)
{
    switch (t) {
    case ColumnTable::Type::Integer:
    case ColumnTable::Type::Float:
    case ColumnTable::Type::Date:
    case ColumnTable::Type::Time:
        return 4;
    default:
        return 8;
    }
}

// 86,400 s times 10,000 ticks; a timestamp is its days times this plus the ticks into the day.
constexpr qint64 TicksPerDay = 864000000; // ten-thousandths of a second
// A text's bits keep its byte length in the low 24 bits and its pool offset above them.
constexpr int TextLengthBits = 24;
// 1970-01-01 in the engine's day numbers.
constexpr qint64 UnixEpochDay = 2440588 - ColumnTable::JulianDayOfDayZero;

QDate dayOf(qint32 days) { return QDate::fromJulianDay(days + ColumnTable::JulianDayOfDayZero); }

QTime timeOf(quint32 ticks) { return QTime::fromMSecsSinceStartOfDay(int(ticks / 10)); }

QVariant timestampOf(qint64 ticks)
{
    // Floor division keeps the time of day non-negative before day zero: ticks -1 gives days -1
    // and 863,999,999 ticks left, read as 23:59:59.999.
    const qint64 days = ticks >= 0 ? ticks / TicksPerDay : (ticks - TicksPerDay + 1) / TicksPerDay;
    // The logger's wall clock, zone-free: local time has no value inside the spring-forward hour
    // and two in the autumn one.
    return QDateTime(dayOf(qint32(days)), timeOf(quint32(ticks - days * TicksPerDay)), Qt::UTC);
}

qint32 daysOf(const QDate& d) { return qint32(d.toJulianDay() - ColumnTable::JulianDayOfDayZero); }

quint32 ticksOf(const QTime& t) { return quint32(t.msecsSinceStartOfDay()) * 10; }

}

// Drops every value, the text pool and the row count; each new column takes its width from its
// type.
void ColumnTable::reset(const QVector<Type>& types)
{
    m_columns.clear();
    m_columns.resize(size_t(types.size()));
    for (int i = 0; i < types.size(); ++i) {
        m_columns[size_t(i)].type = types.at(i);
        m_columns[size_t(i)].width = widthOf(types.at(i));
    }
    m_texts.clear();
    m_texts.shrink_to_fit();
    m_rows = 0;
}

void ColumnTable::appendFloat(int column, float v)
{
    quint32 b;
    std::memcpy(&b, &v, 4);
    append(column, b, false);
}

void ColumnTable::appendDouble(int column, double v)
{
    quint64 b;
    std::memcpy(&b, &v, 8);
    append(column, b, false);
}

// Packed as days * 864,000,000 + tenthsOfMs, the layout that timestampOf() unpacks: day 1 at noon
// is 864,000,000 + 432,000,000 = 1,296,000,000.
void ColumnTable::appendTimestamp(int column, qint32 days, quint32 tenthsOfMs)
{
    append(column, quint64(qint64(days) * TicksPerDay + tenthsOfMs), false);
}

void ColumnTable::appendText(int column, QByteArrayView utf8)
{
    Column& c = m_columns[size_t(column)];
    // A constant column that repeats its stored text adds no pool bytes, so a text shared by every
    // row is kept once.
    if (c.constant && m_rows > 0 && !c.constNull && sameText(c.constBits, utf8))
        return;
    append(column, addText(utf8), false);
}

quint64 ColumnTable::addText(QByteArrayView utf8)
{
    // Empty text gets bits 0, which text() reads back as empty without touching the pool.
    if (utf8.isEmpty())
        return 0;
    const quint64 offset = m_texts.size();
    m_texts.insert(m_texts.end(), utf8.begin(), utf8.end());
    // With 10 bytes already in the pool, "abc" becomes 10 << 24 | 3 = 167,772,163.
    return offset << TextLengthBits | quint64(utf8.size());
}

QByteArrayView ColumnTable::text(quint64 bits) const
{
    const qsizetype length = qsizetype(bits & ((quint64(1) << TextLengthBits) - 1));
    if (length == 0)
        return {};
    return QByteArrayView(m_texts.data() + (bits >> TextLengthBits), length);
}

bool ColumnTable::sameText(quint64 a, QByteArrayView b) const { return text(a) == b; }

// Writes the value for row m_rows and leaves m_rows unchanged; a null stores bits 0.
void ColumnTable::append(int column, quint64 bits, bool null)
{
    Column& c = m_columns[size_t(column)];
    if (null)
        bits = 0;
    if (c.constant) {
        if (m_rows == 0) {
            c.constBits = bits;
            c.constNull = null;
            return;
        }
        // A repeat of the constant costs nothing; the first different value expands the column.
        if (null == c.constNull && bits == c.constBits)
            return;
        materialize(c);
    }
    const size_t at = c.bytes.size();
    c.bytes.resize(at + size_t(c.width));
    std::memcpy(c.bytes.data() + at, &bits, size_t(c.width));
    // The bitmap exists only once a null has been stored; from then on each row gets its bit set
    // or cleared, row 130 using word 2, bit 2.
    if (null || !c.nulls.empty()) {
        const size_t words = size_t(m_rows) / 64 + 1;
        if (c.nulls.size() < words)
            c.nulls.resize(words, 0);
        const quint64 bit = quint64(1) << (m_rows % 64);
        if (null)
            c.nulls[size_t(m_rows) / 64] |= bit;
        else
            c.nulls[size_t(m_rows) / 64] &= ~bit;
    }
}

// Writes the constant into each of the m_rows slots and, for a null constant, marks each of them
// null, so bits() and isNull() read as before.
void ColumnTable::materialize(Column& c) const
{
    c.constant = false;
    c.bytes.resize(size_t(m_rows) * size_t(c.width));
    for (int r = 0; r < m_rows; ++r)
        std::memcpy(c.bytes.data() + size_t(r) * size_t(c.width), &c.constBits, size_t(c.width));
    if (c.constNull) {
        c.nulls.assign(size_t(m_rows) / 64 + 1, 0);
        for (int r = 0; r < m_rows; ++r)
            c.nulls[size_t(r) / 64] |= quint64(1) << (r % 64);
    }
}

quint64 ColumnTable::bits(const Column& c, int row) const
{
    if (c.constant)
        return c.constBits;
    quint64 b = 0;
    std::memcpy(&b, c.bytes.data() + size_t(row) * size_t(c.width), size_t(c.width));
    return b;
}

bool ColumnTable::isNull(int row, int column) const
{
    const Column& c = m_columns[size_t(column)];
    if (c.constant)
        return c.constNull;
    const size_t word = size_t(row) / 64;
    // Rows past the end of the bitmap, or in a column without one, are not null.
    return word < c.nulls.size() && (c.nulls[word] >> (row % 64) & 1);
}

namespace {

// The stored bits of a FLOAT or DOUBLE PRECISION column, as a double.
double floatOf(quint64 b)
{
    float f;
    const quint32 b32 = quint32(b);
    std::memcpy(&f, &b32, 4);
    return double(f);
}

double doubleOf(quint64 b)
{
    double d;
    std::memcpy(&d, &b, 8);
    return d;
}

}

QVariant ColumnTable::value(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= columnCount() || isNull(row, column))
        return {};
    const Column& c = m_columns[size_t(column)];
    const quint64 b = bits(c, row);
    switch (c.type) {
    case Type::Integer:
        // The low 32 bits, read as signed, so 0xFFFFFFFF gives -1.
        return int(qint32(quint32(b)));
    case Type::BigInt:
        return qlonglong(b);
    case Type::Float:
        return floatOf(b);
    case Type::Double:
        return doubleOf(b);
    case Type::Timestamp:
        return timestampOf(qint64(b));
    case Type::Date:
        return dayOf(qint32(quint32(b)));
    case Type::Time:
        return timeOf(quint32(b));
    case Type::Text:
        return QString::fromUtf8(text(b));
    }
    return {};
}

// NaN for a null or out-of-range cell and for DATE, TIME and Text columns.
double ColumnTable::number(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= columnCount() || isNull(row, column))
        return std::nan("");
    const Column& c = m_columns[size_t(column)];
    const quint64 b = bits(c, row);
    switch (c.type) {
    case Type::Integer:
        return double(qint32(quint32(b)));
    case Type::BigInt:
        return double(qint64(b));
    case Type::Float:
        return floatOf(b);
    case Type::Double:
        return doubleOf(b);
    case Type::Timestamp: {
        // Whole milliseconds, as value() reads them.
        const qint64 ticks = qint64(b);
        // Floors to whole milliseconds as value() does, then shifts to the Unix epoch: 10 ticks
        // after 1970-01-01 00:00 gives 1.0.
        const qint64 ms = ticks >= 0 ? ticks / 10 : (ticks - 9) / 10;
        return double(ms - UnixEpochDay * (TicksPerDay / 10));
    }
    default:
        return std::nan("");
    }
}

// Expects an existing row and column, since neither is checked here; a Text value adds its bytes
// to the pool on each call.
void ColumnTable::setValue(int row, int column, const QVariant& v)
{
    Column& c = m_columns[size_t(column)];
    const bool null = v.isNull();
    quint64 b = 0;
    if (!null) {
        switch (c.type) {
        case Type::Integer:
            b = quint32(qint32(v.toInt()));
            break;
        case Type::BigInt:
            b = quint64(v.toLongLong());
            break;
        case Type::Float: {
            const float f = float(v.toDouble());
            quint32 b32;
            std::memcpy(&b32, &f, 4);
            b = b32;
            break;
        }
        case Type::Double: {
            const double d = v.toDouble();
            std::memcpy(&b, &d, 8);
            break;
        }
        case Type::Timestamp: {
            const QDateTime t = v.toDateTime();
            b = quint64(qint64(daysOf(t.date())) * TicksPerDay + ticksOf(t.time()));
            break;
        }
        case Type::Date:
            b = quint32(daysOf(v.toDate()));
            break;
        case Type::Time:
            b = ticksOf(v.toTime());
            break;
        case Type::Text:
            b = addText(v.toString().toUtf8());
            break;
        }
    }
    if (c.constant) {
        if (null == c.constNull && b == c.constBits)
            return;
        materialize(c);
    }
    std::memcpy(c.bytes.data() + size_t(row) * size_t(c.width), &b, size_t(c.width));
    const size_t word = size_t(row) / 64;
    if (null) {
        // The first null grows the bitmap to cover every row, so isNull() finds the bit.
        if (c.nulls.size() <= word)
            c.nulls.resize(size_t(m_rows) / 64 + 1, 0);
        c.nulls[word] |= quint64(1) << (row % 64);
    } else if (word < c.nulls.size()) {
        c.nulls[word] &= ~(quint64(1) << (row % 64));
    }
}

// rows must be ascending and free of duplicates, as the walk matches them in order; constant
// columns are skipped because each of their rows holds the same value.
void ColumnTable::removeRows(const QVector<int>& rows)
{
    if (rows.isEmpty())
        return;
    for (Column& c : m_columns) {
        if (c.constant)
            continue;
        const size_t w = size_t(c.width);
        size_t to = 0;
        int gone = 0;
        std::vector<quint64> nulls;
        if (!c.nulls.empty())
            nulls.assign(size_t(m_rows - int(rows.size())) / 64 + 1, 0);
        // Compacts in place, as the target index never passes the source: with 5 rows and rows {1,
        // 3}, rows 0, 2 and 4 move to 0, 1 and 2.
        for (int r = 0; r < m_rows; ++r) {
            if (gone < rows.size() && rows.at(gone) == r) {
                ++gone;
                continue;
            }
            if (to != size_t(r))
                std::memcpy(c.bytes.data() + to * w, c.bytes.data() + size_t(r) * w, w);
            if (!nulls.empty() && size_t(r) / 64 < c.nulls.size()
                && (c.nulls[size_t(r) / 64] >> (r % 64) & 1))
                nulls[to / 64] |= quint64(1) << (to % 64);
            ++to;
        }
        c.bytes.resize(to * w);
        c.nulls.swap(nulls);
    }
    m_rows -= int(rows.size());
}

void ColumnTable::squeeze()
{
    for (Column& c : m_columns) {
        c.bytes.shrink_to_fit();
        c.nulls.shrink_to_fit();
    }
    m_texts.shrink_to_fit();
}

// Counts capacities, so reserved but unused space is included; squeeze() asks for it to be
// released.
qint64 ColumnTable::memoryBytes() const
{
    qint64 total = qint64(m_texts.capacity());
    for (const Column& c : m_columns)
        total += qint64(c.bytes.capacity() + c.nulls.capacity() * sizeof(quint64));
    return total;
}
