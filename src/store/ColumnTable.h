#pragma once

#include <QByteArrayView>
#include <QVariant>
#include <QVector>
#include <vector>

// The rows of a query kept column by column, each value in its own type and width, so that a
// list of a million results costs a few dozen bytes a row. A column holding one value in every
// row (the object's key in its result list, an unused column) keeps that value once.
class ColumnTable {
public:
    enum class Type {
        Integer, // 32 bits
        BigInt,
        Float, // single precision, read back as a double
        Double,
        Timestamp, // days and ten-thousandths of a second, no time zone
        Date,
        Time,
        Text, // UTF-8
    };

    // Empties the table and gives it these columns.
    void reset(const QVector<Type>& types);
    void clear() { reset({}); }

    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }
    Type type(int column) const { return m_columns[size_t(column)].type; }

    // A row is appended one column after the other, then closed with endRow().
    void appendNull(int column) { append(column, 0, true); }
    void appendInt(int column, qint64 v) { append(column, quint64(v), false); }
    void appendFloat(int column, float v);
    void appendDouble(int column, double v);
    void appendTimestamp(int column, qint32 days, quint32 tenthsOfMs);
    void appendText(int column, QByteArrayView utf8);
    void endRow() { ++m_rows; }

    bool isNull(int row, int column) const;
    QVariant value(int row, int column) const;
    // The value as a number without building a QVariant, for readers of many rows: NaN for NULL
    // and for text, date and time columns; a timestamp counts milliseconds since 1970-01-01
    // 00:00 on its own clock, as if it were UTC (it has no time zone).
    double number(int row, int column) const;
    // Converts the value to the column's type; an empty value stores NULL.
    void setValue(int row, int column, const QVariant& value);

    // Rows given in ascending order go; the others keep their order.
    void removeRows(const QVector<int>& ascendingRows);
    // Gives back the room kept for rows that will not come.
    void squeeze();
    // What the rows take, for the benchmarks.
    qint64 memoryBytes() const;

    // The engine's day numbers count from 17 November 1858.
    static constexpr qint64 JulianDayOfDayZero = 2400001;

private:
    struct Column {
        Type type = Type::Integer;
        int width = 4; // bytes a value
        // Until two rows differ, the column holds no row of its own.
        bool constant = true;
        bool constNull = false;
        quint64 constBits = 0;
        std::vector<char> bytes;
        std::vector<quint64> nulls; // a bit a row; empty while no row is NULL
    };

    void append(int column, quint64 bits, bool null);
    void materialize(Column& c) const;
    quint64 bits(const Column& c, int row) const;
    bool sameText(quint64 a, QByteArrayView b) const;
    quint64 addText(QByteArrayView utf8);
    QByteArrayView text(quint64 bits) const;

    std::vector<Column> m_columns;
    std::vector<char> m_texts;
    int m_rows = 0;
};
