/*
 * Adapts a DataSet to Qt's table model so a grid can show it. The constructor turns each of the
 * data set's announce/done signal pairs into Qt's matching begin/end calls, so views are told of
 * every reset, append, removal and row change. Columns name fields; each data() call looks the
 * field up by name and formats its value. A test set by the caller decides per column whether
 * values show as a check state instead of text. Requests for more rows are passed on to the data
 * set.
 */
#include "store/DataSetModel.h"

DataSetModel::DataSetModel(DataSet& dataSet, QObject* parent)
    : QAbstractTableModel(parent)
    , m_dataSet(dataSet)
{
    // Qt needs each change bracketed: the "about to" signal must come before the data set changes
    // its rows and the paired one after, or views read stale row counts.
    connect(&m_dataSet, &DataSet::aboutToReset, this, [this] { beginResetModel(); });
    connect(&m_dataSet, &DataSet::reset, this, [this] { endResetModel(); });
    // first and last are inclusive row numbers under the invalid root index, as in any flat table.
    connect(&m_dataSet, &DataSet::aboutToAppendRows, this,
        [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(&m_dataSet, &DataSet::rowsAppended, this, [this] { endInsertRows(); });
    connect(&m_dataSet, &DataSet::aboutToRemoveRow, this,
        [this](int row) { beginRemoveRows({}, row, row); });
    connect(&m_dataSet, &DataSet::rowRemoved, this, [this] { endRemoveRows(); });
    connect(&m_dataSet, &DataSet::rowChanged, this,
        [this](int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); });
}

void DataSetModel::setColumns(const QVector<Column>& columns)
{
    // Replacing the columns changes columnCount(), which dataChanged cannot express, so views are
    // reset instead.
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

void DataSetModel::setColumnField(int column, const QString& field, Formatter format)
{
    // An out-of-range column is ignored without a signal.
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].field = field;
    m_columns[column].format = std::move(format);
    // The new field and formatter change the shown value in every row of that column, so the whole
    // column is reported.
    emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

void DataSetModel::setColumnTitle(int column, const QString& title)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].title = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void DataSetModel::setCheckBoxTest(std::function<bool(const DataSet&, const QString&)> test)
{
    m_checkBoxTest = std::move(test);
}

// False when no test is set or the column is out of range; the test runs anew on each call, so
// data() asks it once per cell.
bool DataSetModel::isCheckBoxColumn(int column) const
{
    return column >= 0 && column < m_columns.size() && m_checkBoxTest
        && m_checkBoxTest(m_dataSet, m_columns.at(column).field);
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a child level, which a flat table does not have.
    return parent.isValid() ? 0 : m_dataSet.rowCount();
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns.size();
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return {};
    const Column& c = m_columns.at(index.column());
    // An unknown field name gives -1 and an empty cell rather than an error.
    int field = m_dataSet.fieldIndex(c.field);
    if (field < 0)
        return {};
    QVariant v = m_dataSet.value(index.row(), field);
    // Example: in a check-box column a value of 2 shows no text and reads Checked, 0 reads
    // Unchecked, and a null value gives nothing in either role.
    bool checkBox = isCheckBoxColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
        if (checkBox || v.isNull())
            return {};
        return c.format ? c.format(v) : v.toString();
    case Qt::CheckStateRole:
        if (!checkBox || v.isNull())
            return {};
        return v.toInt() != 0 ? Qt::Checked : Qt::Unchecked;
    case Qt::EditRole:
        // The raw value, unformatted, in check-box columns too.
        return v;
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections keep the base class's answer.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns.at(section).title;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_dataSet.canFetchMore();
}

void DataSetModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        m_dataSet.fetchMore();
}
