#pragma once

#include <QTableView>

// The lists' grid. Its rows are read as it scrolls; End, Ctrl+End and the scroll bar dragged to
// the bottom read the rest first and so reach the last row of the list, not the last row read so
// far. Home and Ctrl+Home go to the first row: the grid selects whole rows.
class ListGrid : public QTableView {
    Q_OBJECT
public:
    explicit ListGrid(QWidget* parent = nullptr);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    // False when reading failed; the error has been shown.
    bool fetchAll();
};
