/*
 * Connects the export code to Qt widgets through three pieces. The first is a save file dialog
 * driven by a SaveDialog's file types and its remembered name. The second is an export view that
 * shows messages, a busy cursor and a progress window. The third is the plain text options dialog.
 * registerPreviewExports adds the data exports to a report and hooks the plain text export to
 * askPlainTextOptions, which builds the dialog, lets a translation client retitle it when one is
 * given, and copies the options back only on OK. showProgress and hideProgress form a pair: show
 * hides the status labels it finds visible, and hide brings back exactly those.
 */
#include "output/export/ui/ExportDialogs.h"

#include "dialogs/UnInfo.h"
#include "dialogs/UnProgres.h"
#include "output/MeasurementReport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

QStringList FileDialogChooser::nameFilters(const SaveDialog& dialog)
{
    QStringList out;
    // In the SaveDialog each type's patterns are separated by ';', but Qt filters want spaces, so
    // "*.txt;*.csv" becomes "*.txt *.csv".
    for (const auto& [title, pattern] : dialog.fileTypes())
        out << QStringLiteral("%1 (%2)").arg(
            title, QString(pattern).replace(QLatin1Char(';'), QLatin1Char(' ')));
    return out;
}

bool FileDialogChooser::Execute(SaveDialog& d)
{
    QFileDialog dialog(m_parent);
    dialog.setObjectName(d.name);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = nameFilters(d);
    dialog.setNameFilters(filters);
    // filterIndex is 1-based; 0 or an index past the end of the list keeps the dialog's default
    // filter.
    if (d.filterIndex >= 1 && d.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[d.filterIndex - 1]);
    // No default suffix here: the caller adds the extension of the type finally selected, which
    // a suffix fixed when the dialog opened would contradict.
    if (!d.fileName.isEmpty()) {
        // The last name sets both the folder and the preselected file name.
        const QFileInfo last(d.fileName);
        dialog.setDirectory(last.absolutePath());
        dialog.selectFile(last.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    d.fileName = dialog.selectedFiles().constFirst();
    // Stores the chosen filter 1-based; if the selected filter is not in the list, indexOf gives
    // -1 and the index falls back to 1.
    d.filterIndex = std::max(1, int(filters.indexOf(dialog.selectedNameFilter())) + 1);
    return true;
}

void InfoFormExportView::DlgShow(const QString& message) { m_info.DlgShow(message); }

// Counts nested busy calls so that each true is matched by exactly one restore; a false with the
// count at 0 does nothing, which leaves override cursors set elsewhere alone.
void InfoFormExportView::setBusy(bool busy)
{
    if (busy) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_busy;
    } else if (m_busy > 0) {
        QGuiApplication::restoreOverrideCursor();
        --m_busy;
    }
}

void InfoFormExportView::showProgress(const QString& fileName)
{
    // Without a progress window, all three progress methods do nothing.
    if (!m_progress)
        return;
    // The import's status lines stay as the import left them; only the file's name shows now.
    m_hiddenLabels.clear();
    for (QLabel* label : { m_progress->LabSearch, m_progress->LabNodevice, m_progress->LabImport,
             m_progress->LabError, m_progress->LabNoaccess, m_progress->LabBusy }) {
        if (!label->isHidden()) {
            m_hiddenLabels.append(label);
            label->hide();
        }
    }
    m_progress->showExportLine(fileName);
    m_progress->LabExport->show();
    // The bar starts at 0 each time a new file is shown.
    m_progress->ProgressBar1->setValue(0);
    m_progress->show();
    m_progress->raise();
    setProgress(0);
}

void InfoFormExportView::setProgress(int percent)
{
    // Skipped once the window is hidden, so any progress reported after hideProgress paints
    // nothing.
    if (!m_progress || !m_progress->isVisible())
        return;
    m_progress->ProgressBar1->setValue(percent);
    // Paints the window; clicks wait, so no second command starts in the middle of this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void InfoFormExportView::hideProgress()
{
    if (!m_progress)
        return;
    m_progress->hide();
    m_progress->LabExport->hide();
    // Restores only the labels that showProgress hid, then forgets them so that a second
    // hideProgress shows nothing.
    for (QWidget* label : std::as_const(m_hiddenLabels))
        label->show();
    m_hiddenLabels.clear();
}

PlainTextOptionsDialog::PlainTextOptionsDialog(int pageCount, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PlainTextOptions"));
    setWindowTitle(tr("Plain text"));
    rbAllPages = new QRadioButton(tr("All pages"), this);
    rbAllPages->setObjectName(QStringLiteral("rbAllPages"));
    rbPageRange = new QRadioButton(tr("Pages"), this);
    rbPageRange->setObjectName(QStringLiteral("rbPageRange"));
    sbFromPage = new QSpinBox(this);
    sbFromPage->setObjectName(QStringLiteral("sbFromPage"));
    sbToPage = new QSpinBox(this);
    sbToPage->setObjectName(QStringLiteral("sbToPage"));
    // Both spin boxes accept 1..pages, and a report with 0 pages still gets the range 1..1.
    const int pages = std::max(1, pageCount);
    for (QSpinBox* box : { sbFromPage, sbToPage })
        box->setRange(1, pages);
    sbFromPage->setValue(1);
    sbToPage->setValue(pages);
    cbPageBreaks = new QCheckBox(tr("Page breaks"), this);
    cbPageBreaks->setObjectName(QStringLiteral("cbPageBreaks"));
    cbPageBreaks->setChecked(true);
    // All pages is the default, so enableRange below starts the range boxes disabled.
    rbAllPages->setChecked(true);

    auto* range = new QHBoxLayout;
    range->addWidget(rbPageRange);
    range->addWidget(sbFromPage);
    range->addWidget(new QLabel(QStringLiteral("–"), this));
    range->addWidget(sbToPage);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    // "OK" as on every button of ours that confirms, whatever Qt calls it in the language.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rbAllPages);
    layout->addLayout(range);
    layout->addWidget(cbPageBreaks);
    layout->addWidget(buttons);

    auto enableRange = [this] {
        sbFromPage->setEnabled(rbPageRange->isChecked());
        sbToPage->setEnabled(rbPageRange->isChecked());
    };
    connect(rbPageRange, &QRadioButton::toggled, this, enableRange);
    // Raising the start pulls the end up, and lowering the end pulls the start down, which keeps
    // from ≤ to. The nested valueChanged finds the values already in order and stops there.
    connect(sbFromPage, &QSpinBox::valueChanged, this,
        [this](int from) { sbToPage->setValue(std::max(sbToPage->value(), from)); });
    connect(sbToPage, &QSpinBox::valueChanged, this,
        [this](int to) { sbFromPage->setValue(std::min(sbFromPage->value(), to)); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    enableRange();
}

PlainText::Options PlainTextOptionsDialog::options() const
{
    PlainText::Options o;
    // The page range is set only when Pages is chosen; otherwise fromPage and toPage keep the
    // defaults of PlainText::Options.
    if (rbPageRange->isChecked()) {
        o.fromPage = sbFromPage->value();
        o.toPage = sbToPage->value();
    }
    o.pageBreaks = cbPageBreaks->isChecked();
    return o;
}

void PlainTextOptionsDialog::addTextSlots(TranslationClient& client)
{
    client.addTextSlot(QStringLiteral("PlainTextOptions.windowTitle"), windowTitle(),
        [this](const QString& title) { setWindowTitle(title); });
}

bool askPlainTextOptions(QWidget* parent, const PreparedReport& report, PlainText::Options& options,
    const WindowTranslator& translate)
{
    PlainTextOptionsDialog dialog(report.pageCount(), parent);
    // translate may be empty or may return no client; in either case the dialog keeps its built-in
    // texts.
    if (TranslationClient* client = translate ? translate(&dialog) : nullptr)
        dialog.addTextSlots(*client);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    options = dialog.options();
    return true;
}

void registerPreviewExports(
    MeasurementReport& report, QWidget* dialogParent, WindowTranslator translate)
{
    registerDataExports(report);
    // A QPointer becomes null if the parent is destroyed before the export runs, instead of
    // dangling.
    QPointer<QWidget> parent = dialogParent;
    report.addExport(
        plainTextReportExport([parent, translate](const PreparedReport& r, PlainText::Options& o) {
            // The preview is modal and on top; the options dialog follows it.
            QWidget* owner = QApplication::activeModalWidget();
            // Falls back to the stored parent, which may be null, when no modal window is active.
            return askPlainTextOptions(owner ? owner : parent.data(), r, o, translate);
        }));
}
