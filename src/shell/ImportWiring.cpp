/*
 * Connects the import procedure to the real windows. WindowImportView implements ImportView by
 * passing each call on to a widget of the progress window, to the main window's identity labels or
 * to the info dialog. It holds only references, so the three windows must outlive it. Its only
 * state of its own is whether it has set the busy pointer.
 */
#include "shell/ImportWiring.h"

#include "dialogs/UnInfo.h"
#include "dialogs/UnProgres.h"
#include "shell/MainUniTHUL.h"
#include "shell/TerminationSignals.h"
#include "store/MeasurementStore.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

WindowImportView::WindowImportView(TMainUniTHULForm& main, TProgresForm& progress, TInfoForm& info)
    : m_main(main)
    , m_progress(progress)
    , m_info(info)
{
}

void WindowImportView::setLabelVisible(ImportLabel label, bool visible)
{
    QLabel* l = nullptr;
    switch (label) {
    case ImportLabel::Search:
        l = m_progress.LabSearch;
        break;
    case ImportLabel::NoDevice:
        l = m_progress.LabNodevice;
        break;
    case ImportLabel::Import:
        l = m_progress.LabImport;
        break;
    case ImportLabel::Error:
        l = m_progress.LabError;
        break;
    case ImportLabel::NoAccess:
        l = m_progress.LabNoaccess;
        break;
    case ImportLabel::InUse:
        l = m_progress.LabBusy;
        break;
    }
    l->setVisible(visible);
}

void WindowImportView::setBar(int position) { m_progress.ProgressBar1->setValue(position); }

void WindowImportView::showProgress() { m_progress.show(); }

void WindowImportView::hideProgress() { m_progress.hide(); }

// Lets the windows repaint and take input while the import works on the same thread.
void WindowImportView::processMessages() { QCoreApplication::processEvents(); }

void WindowImportView::setBusy(bool busy)
{
    // m_busy keeps each override cursor set here paired with exactly one restore, even when the
    // same state is asked for twice.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void WindowImportView::setIdentity(
    const QString& firmware, const QString& serialNumber, const QString& name)
{
    m_main.LabFV->setText(firmware);
    m_main.LabSN->setText(serialNumber);
    m_main.LabNazwa->setText(name);
    // Each label is resized to fit its new text.
    for (QLabel* l : { m_main.LabFV, m_main.LabSN, m_main.LabNazwa })
        l->adjustSize();
}

void WindowImportView::showResult(const QString& message) { m_info.DlgShow(message); }

// An empty sort clause is passed to RefreshObjects.
void WindowImportView::refreshLists() { m_main.RefreshObjects(QString()); }

bool WindowImportView::stopRequested() const
{
    // The engine may put its handlers back while the import works: ours again at every safe
    // point, so that a termination signal during the import reaches the window.
    TerminationSignals::afterAttach();
    return m_main.importStopRequested();
}
