#pragma once

#include "store/DataSet.h"

#include <QAbstractTableModel>
#include <functional>

// A grid's view of a data set: chosen fields as columns, rows fetched as the grid scrolls.
// Fields tagged as check boxes answer the check-state role: ticked for non-zero, cleared for 0,
// nothing for an empty value.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using Formatter = std::function<QString(const QVariant&)>;
    struct Column {
        QString field;
        QString title;
        int width = 80;
        Formatter format;
    };

    explicit DataSetModel(DataSet& dataSet, QObject* parent = nullptr);

    DataSet& dataSet() const { return m_dataSet; }
    void setColumns(const QVector<Column>& columns);
    const QVector<Column>& columns() const { return m_columns; }
    void setColumnField(int column, const QString& field, Formatter format = {});
    void setColumnTitle(int column, const QString& title);
    // Asked for every field: is it drawn as a check box?
    void setCheckBoxTest(std::function<bool(const DataSet&, const QString& field)> test);
    bool isCheckBoxColumn(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Every row still to come, announced as one block.
    void fetchAll() { m_dataSet.fetchAll(); }

private:
    DataSet& m_dataSet;
    QVector<Column> m_columns;
    std::function<bool(const DataSet&, const QString&)> m_checkBoxTest;
};
