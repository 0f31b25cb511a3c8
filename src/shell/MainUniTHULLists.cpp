// The main window's handlers for the two lists, renaming and deletion. The work itself is done by
// MeasurementLists; here are the questions, the dialogs and what the grids show.
#include "shell/MainUniTHUL.h"

#include "dialogs/ModalResult.h"
#include "dialogs/UEditMyName.h"
#include "dialogs/UnKontakt.h"
#include "dialogs/UnPytanie.h"
#include "localization/DesignedLexicon.h"
#include "shell/ErrorBox.h"
#include "store/DataSetModel.h"
#include "store/MeasurementLists.h"
#include "store/MeasurementStore.h"

#include <QApplication>
#include <QCursor>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTableView>
#include <algorithm>

template <class F> void TMainUniTHULForm::guarded(F&& handler)
{
    try {
        handler();
    } catch (const ThulError& e) {
        showError(e.message());
    }
}

void TMainUniTHULForm::connectListHandlers()
{
    for (QTableView* grid : { JvDBUGTempObjects, JvDBUGTemp_details }) {
        connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this, grid](int column) { guarded([&] { gridTitleClicked(grid, column); }); });
    }
    connect(JvDBUGTempObjects, &QTableView::clicked, this,
        [this](const QModelIndex& i) { guarded([&] { jvdbGrHobjectsCellClick(i); }); });
    connect(JvDBUGTemp_details, &QTableView::clicked, this,
        [this](const QModelIndex& i) { guarded([&] { jvdbGrHresultsCellClick(i); }); });
    connect(btnSelectDate, &QPushButton::clicked, this,
        [this] { guarded([this] { btnSelectDateClick(); }); });
    connect(
        actMyname, &QAction::triggered, this, [this] { guarded([this] { actMynameExecute(); }); });
    connect(actDelRekord, &QAction::triggered, this,
        [this] { guarded([this] { actDelRekordExecute(); }); });
    connect(actDelObject, &QAction::triggered, this,
        [this] { guarded([this] { actDelObjectExecute(); }); });
    connect(
        actChart, &QAction::triggered, this, [this] { guarded([this] { actChartExecute(); }); });
    connect(
        btnRaport, &QPushButton::clicked, this, [this] { guarded([this] { btnRaportClick(); }); });
    connect(btnExportPDF, &QPushButton::clicked, this,
        [this] { guarded([this] { btnExportPDFClick(); }); });
    connect(btnExportXLS, &QPushButton::clicked, this,
        [this] { guarded([this] { btnExportXLSClick(); }); });
    connect(ButtonConnect, &QPushButton::clicked, this,
        [this] { guarded([this] { ButtonConnectClick(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });
}

bool TMainUniTHULForm::jvdbGrHresultsCheckIfBooleanField(const QString&, int tag) const
{
    return tag == CheckBoxFieldTag;
}

void TMainUniTHULForm::gridTitleClicked(QTableView* grid, int column)
{
    auto* model = static_cast<DataSetModel*>(grid->model());
    if (!model || column < 0 || column >= model->columns().size())
        return;
    bool objects = grid == JvDBUGTempObjects;
    GridSort& sort = objects ? m_objectsSort : m_resultsSort;
    QString field = model->columns().at(column).field;
    // The header turns its arrow on every click before this handler runs; it shows the sort
    // recorded here and nothing else, also when the click does not sort or fails.
    auto showSort = qScopeGuard([grid, &sort] {
        QHeaderView* header = grid->horizontalHeader();
        header->setSortIndicatorShown(sort.column >= 0);
        header->setSortIndicator(
            sort.column, sort.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    });

    if (model->dataSet().isCalculated(field)) {
        // A calculated field has no column in the database to order by.
        QApplication::beep();
        return;
    }
    bool ascending = sort.column == column ? !sort.ascending : true;
    bool sorted = objects ? m_lists->jvdbGrHobjectsUserSort(field, ascending)
                          : m_lists->jvdbWynikiUserSort(field, ascending);
    if (sorted) {
        sort.column = column;
        sort.ascending = ascending;
    }
    if (objects)
        m_lists->JvDBUGTempObjectsTitleBtnClick(column);
    else
        m_lists->JvDBUGTemp_detailsTitleBtnClick(column);
}

void TMainUniTHULForm::jvdbGrHobjectsCellClick(const QModelIndex& index)
{
    // The click selected the row; only the mark column goes on to toggle.
    QPoint at = JvDBUGTempObjects->viewport()->mapFromGlobal(QCursor::pos());
    int column = index.isValid() ? index.column() : JvDBUGTempObjects->columnAt(at.x());
    if (column == 0)
        m_lists->toggleObjectMark();
}

void TMainUniTHULForm::jvdbGrHresultsCellClick(const QModelIndex& index)
{
    QPoint at = JvDBUGTemp_details->viewport()->mapFromGlobal(QCursor::pos());
    int column = index.isValid() ? index.column() : JvDBUGTemp_details->columnAt(at.x());
    if (column == 0)
        m_lists->toggleResultMark();
}

void TMainUniTHULForm::btnSelectDateClick()
{
    m_lists->btnSelectDateClick(dtpDataOd->date(), dtpDataDo->date());
}

void TMainUniTHULForm::actMynameExecute()
{
    if (!m_lists->hasCurrentObject())
        throw ThulError(phrase(DesignedLexicon::NoObjectToRename));
    TFormEditName* dialog = m_windows.FormEditName;
    // At the pointer, but whole on the screen the pointer is on, buttons included.
    const QPoint pointer = QCursor::pos();
    QRect placed(pointer, dialog->frameGeometry().size());
    if (const QScreen* screen = QGuiApplication::screenAt(pointer)) {
        const QRect area = screen->availableGeometry();
        placed.moveRight(std::min(placed.right(), area.right()));
        placed.moveBottom(std::min(placed.bottom(), area.bottom()));
        placed.moveLeft(std::max(placed.left(), area.left()));
        placed.moveTop(std::max(placed.top(), area.top()));
    }
    dialog->move(placed.topLeft());
    dialog->Edit1->setText(m_lists->currentObjectName());
    if (dialog->exec() != mrOk)
        return;
    m_lists->renameCurrentObject(dialog->Edit1->text());
}

void TMainUniTHULForm::actDelRekordExecute()
{
    m_windows.PytForm->NumerKomunikatu = 1;
    if (m_windows.PytForm->exec() != mrOk)
        return;
    // A long deletion shows how far it has got once it has taken a second; the window takes no
    // input meanwhile, the transaction is still open.
    QElapsedTimer started;
    started.start();
    std::unique_ptr<QProgressDialog> shown;
    m_lists->deleteMarkedResults([&](int done, int total) {
        if (!shown && started.elapsed() < 1000)
            return;
        if (!shown) {
            // The command's own caption: the question's first line is half a sentence in some
            // languages ("Voulez-vous vraiment supprimer").
            shown = std::make_unique<QProgressDialog>(
                actDelRekord->text(), QString(), 0, total, this);
            shown->setObjectName(QStringLiteral("DeletionProgress"));
            shown->setWindowModality(Qt::WindowModal);
            shown->setMinimumDuration(0);
            shown->setAutoClose(false);
        }
        shown->setValue(done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

void TMainUniTHULForm::actDelObjectExecute()
{
    if (!m_lists->hasCurrentObject())
        throw ThulError(phrase(DesignedLexicon::NoObjectToDelete));
    m_windows.PytForm->NumerKomunikatu = 2;
    if (m_windows.PytForm->exec() != mrOk)
        return;
    m_lists->deleteCurrentObject();
}

void TMainUniTHULForm::BitBtn1Click() { m_windows.FormKontakt->exec(); }
