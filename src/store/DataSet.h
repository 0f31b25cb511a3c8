#pragma once

#include "store/ColumnTable.h"
#include "store/Database.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class FbCursor;

// A statement with parameters, its fetched rows and a current row. Rows are fetched on demand,
// so a long result list opens at once, and kept in typed columns. Edits write one row by its key
// and commit at once; the rows already read stay in their order and nothing is re-read.
class DataSet : public QObject {
    Q_OBJECT

public:
    // A field that is no column: computed from the row's columns whenever the row is read.
    using Calculation = std::function<QVariant(const DataSet&, int row)>;

    static constexpr int FetchChunk = 256;

    DataSet(Database& db, const QString& name, QObject* parent = nullptr);
    ~DataSet() override;

    QString name() const { return objectName(); }
    Database& database() const { return m_db; }

    void setStatement(const QString& sql);
    void clearStatement() { setStatement(QString()); }
    QString statement() const { return m_sql; }

    // Parameters in the order of their first appearance in the statement, by position (0-based)
    // or by name (case-insensitive, without the colon).
    QStringList paramNames() const { return m_paramNames; }
    void setParam(int index, const QVariant& value);
    void setParam(const QString& name, const QVariant& value);
    QVariant param(int index) const;

    // The table and key that edits and deletions address.
    void setUpdateTable(const QString& table, const QString& keyField);
    QString updateTable() const { return m_table; }
    QString keyField() const { return m_keyField; }

    void addCalculatedField(const QString& name, Calculation calculation);
    void setFieldTag(const QString& field, int tag) { m_tags.insert(field.toUpper(), tag); }
    int fieldTag(const QString& field) const { return m_tags.value(field.toUpper(), 0); }

    // Throws DatabaseError; on failure the data set stays closed.
    void open();
    void close();
    bool isOpen() const { return m_open; }

    QStringList fieldNames() const { return m_fields; }
    int fieldIndex(const QString& name) const;
    bool isCalculated(const QString& name) const;

    // Rows fetched so far; more may follow (canFetchMore).
    int rowCount() const { return m_rowCount; }
    bool canFetchMore() const;
    void fetchMore(int count = FetchChunk);
    // The rest of the rows, announced as one block.
    void fetchAll();
    bool isEmpty() const;

    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    void first();
    void next();
    void last();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    // Makes the first row with the value current; false leaves the current row alone.
    bool locate(const QString& field, const QVariant& value);

    QVariant value(int row, int field) const;
    QVariant value(int row, const QString& field) const;
    QVariant fieldValue(const QString& field) const; // of the current row; invalid when none
    // value() as a number (ColumnTable::number), for readers of every row; NaN when empty.
    double number(int row, int field) const;

    enum class State { Inactive, Browse, Edit };
    State state() const;
    void edit();
    void setFieldValue(const QString& field, const QVariant& value);
    void post();
    void cancel();

    // Deletes the current row by its key; the next row, or at the end the previous one,
    // becomes current.
    void deleteCurrent();
    // Forgets rows (ascending) that are no longer in the database, in one step; the current row
    // becomes the given one, clamped to the rows left.
    void dropRows(const QVector<int>& ascendingRows, int current);

    // What the fetched rows take, for the benchmarks.
    qint64 rowMemoryBytes() const { return m_data.memoryBytes(); }

    // Character width of a text column of the update table, 0 for other columns.
    int textWidth(const QString& field) const;
    // A NOT NULL column of the update table.
    bool isRequired(const QString& field) const;

signals:
    void aboutToReset();
    void reset();
    void aboutToAppendRows(int first, int last);
    void rowsAppended();
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void afterScroll();

private:
    void requireOpen() const;
    void requireCurrent() const;
    void loadTextWidths() const;
    void finishCursor();
    void moveTo(int row);
    // Reads up to count rows into the columns; announces them unless the data set is opening.
    void fetchRows(int count);

    Database& m_db;
    QString m_sql;
    QStringList m_paramNames;
    QVector<QVariant> m_params;
    QString m_table;
    QString m_keyField;
    QVector<QPair<QString, Calculation>> m_calculated;
    QHash<QString, int> m_tags;

    bool m_open = false;
    QStringList m_fields;
    QHash<QString, int> m_fieldIndex;
    int m_columnCount = 0;
    ColumnTable m_data;
    int m_rowCount = 0;
    std::unique_ptr<FbCursor> m_cursor;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;

    bool m_loading = false;
    bool m_editing = false;
    QVector<QVariant> m_editRow;
    QVector<bool> m_changed;

    mutable QHash<QString, int> m_textWidths;
    mutable QSet<QString> m_required;
    mutable bool m_textWidthsLoaded = false;
};
