/*
 * A table view over a model that is read in steps. When the user heads for the end, by pulling the
 * scroll bar to the bottom or by pressing End, it first reads the rest. Both routes go through
 * fetchAll, which uses DataSetModel's own fetchAll when the model is one, and otherwise fetches
 * until canFetchMore is false. A ThulError becomes an error box.
 */
#include "shell/ListGrid.h"

#include "common/ThulError.h"
#include "shell/ErrorBox.h"
#include "store/DataSetModel.h"

#include <QScrollBar>

ListGrid::ListGrid(QWidget* parent)
    : QTableView(parent)
{
    QScrollBar* bar = verticalScrollBar();
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) {
        // A drag counts only once the slider has reached its maximum.
        const bool toEnd = action == QAbstractSlider::SliderToMaximum
            || (action == QAbstractSlider::SliderMove && bar->sliderPosition() >= bar->maximum());
        // On an already complete model nothing is fetched; after a failed read the view does not
        // scroll.
        if (toEnd && model() && model()->canFetchMore({}) && fetchAll())
            scrollToBottom();
    });
}

bool ListGrid::fetchAll()
{
    try {
        if (auto* m = qobject_cast<DataSetModel*>(model()))
            m->fetchAll();
        else
            while (model()->canFetchMore({}))
                model()->fetchMore({});
    } catch (const ThulError& e) {
        showErrorBox(window(), e.message());
        return false;
    }
    return true;
}

QModelIndex ListGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Every other key keeps Qt's own behaviour.
    if (!model() || (action != MoveEnd && action != MoveHome))
        return QTableView::moveCursor(action, modifiers);
    if (action == MoveEnd)
        fetchAll();
    const int rows = model()->rowCount();
    if (rows == 0)
        return {};
    // The current column is kept; with no current index the first column is used.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    return model()->index(action == MoveEnd ? rows - 1 : 0, column);
}
