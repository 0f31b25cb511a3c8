/*
 * Builds and runs the modal preview dialog for prepared reports. A tool bar drives a
 * PreviewPageView that draws the pages, and the dialog owns the PreparedReport the view points at.
 * Print, open, save and export each wrap their work in a busy cursor and turn a ThulError into a
 * message box, so the error does not leave the slot. Page setup is offered only after setReprepare
 * supplies a function that prepares the design again on new paper, and opening a saved report
 * drops that function. showReportPreview and showSummaryPreview prepare a report, give the dialog
 * its exports, reprepare function and translatable texts, and run it until it closes.
 */
#include "output/preview/ReportPreview.h"

#include "output/MeasurementReport.h"
#include "output/export/MeasurementExports.h"
#include "output/preview/PreviewPageView.h"
#include "output/print/ReportPrint.h"
#include "output/summary/SummaryReport.h"
#include "shell/ErrorBox.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

namespace {

// A printer: the sheet going in at the back, the body, the printed sheet coming out. Desktops
// without an icon theme would otherwise show a blank page on the print button.
QIcon printerIcon(const QPalette& palette)
{
    // Each size is drawn once on a 32-unit grid scaled to the pixmap, so at 16 px every coordinate
    // is halved. The outline takes the palette's text colour.
    QIcon icon;
    for (int size : { 16, 24, 32, 48 }) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        const QColor ink = palette.color(QPalette::WindowText);
        p.setPen(QPen(ink, 1.6));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 3, 14, 10));
        p.setBrush(palette.color(QPalette::Button).darker(115));
        p.drawRoundedRect(QRectF(3, 11, 26, 12), 2.5, 2.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 19, 14, 10));
        p.drawLine(QPointF(12, 23), QPointF(20, 23));
        p.drawLine(QPointF(12, 26), QPointF(18, 26));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 170, 60));
        p.drawEllipse(QPointF(25, 15), 1.4, 1.4);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Sets the wait cursor for its lifetime. The destructor restores the cursor even when the work in
// its scope throws.
struct BusyCursor {
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
};

}

ReportPreview::ReportPreview(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(tr("Preview"));
    // Filters and titles are kept as members, not literals, so that addTextSlots can later replace
    // them with translated texts.
    m_preparedFilter = tr("Prepared report (*.%1)").arg(PreparedReport::FileSuffix);
    m_allFilesFilter = tr("All files (*)");
    m_openTitle = tr("Open prepared report");
    m_saveTitle = tr("Save as");
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    m_view = new PreviewPageView(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolBar();
    layout->addWidget(m_toolBar);
    layout->addWidget(m_view, 1);
    // The PDF export is the whole list until a caller's setExports replaces it. setExports runs
    // here so that the export menu and its enabled state match the list from the start.
    m_exports.append(pdfReportExport());
    setExports(m_exports);

    connect(m_view, &PreviewPageView::currentPageChanged, this, &ReportPreview::updateNavigation);
    // In PageWidth or WholePage mode the box keeps showing that mode's name. Only a fixed zoom is
    // written back as a percentage, so 1.5625 becomes "156 %".
    connect(m_view, &PreviewPageView::zoomChanged, this, [this](double zoom) {
        const QString text = QStringLiteral("%1 %").arg(qRound(zoom * 100));
        if (m_zoomBox->currentText() != text
            && m_view->zoomMode() == PreviewPageView::ZoomMode::Fixed)
            m_zoomBox->setEditText(text);
    });

    // A page at 100 % fits in height on most screens; the window takes most of the screen.
    QRect avail
        = (parent ? parent->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // On an available area of 1920 × 1040 this gives 1000 × 936: 90 % of the width capped at 1000
    // pixels, and 90 % of the height.
    resize(std::min(avail.width() * 9 / 10, 1000), avail.height() * 9 / 10);
    m_view->setFocus();
}

ReportPreview::~ReportPreview()
{
    // The zoom box loses its focus while the base class deletes it and would call back into
    // what is no longer a preview.
    if (m_zoomBox) {
        // Both the combo box and its line edit hold connections to this dialog, so both are cut.
        m_zoomBox->disconnect(this);
        m_zoomBox->lineEdit()->disconnect(this);
    }
}

void ReportPreview::buildToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("PreviewToolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The desktop's icon theme first, the style's own pictures where the theme has none.
    auto icon = [this](const char* themeName, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QLatin1String(themeName), style()->standardIcon(fallback));
    };
    // Each action made here is also added to the dialog's own actions. An empty key sequence
    // leaves the action without a shortcut.
    auto add = [this](const QString& name, const QString& text, const QIcon& icon, QKeySequence key,
                   auto slot) {
        QAction* a = m_toolBar->addAction(icon, text);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    // Where the theme has no printer icon, the print button falls back to the drawn printer rather
    // than to a style picture.
    add(QStringLiteral("actPrint"), tr("Print"),
        QIcon::fromTheme(QStringLiteral("document-print"), printerIcon(palette())),
        QKeySequence::Print, [this] { printWithDialog(); });
    add(QStringLiteral("actOpen"), tr("Open"), icon("document-open", QStyle::SP_DialogOpenButton),
        QKeySequence::Open, [this] {
            // Cancelling gives an empty path, which leaves the current report untouched.
            QString path = QFileDialog::getOpenFileName(this, m_openTitle, m_lastFolder,
                m_preparedFilter + QStringLiteral(";;") + m_allFilesFilter);
            if (!path.isEmpty())
                openPrepared(path);
        });
    add(QStringLiteral("actSave"), tr("Save"), icon("document-save", QStyle::SP_DialogSaveButton),
        QKeySequence::Save, [this] {
            // askSaveName also remembers the chosen folder for the next open or save dialog.
            QString path = askSaveName(m_preparedFilter, PreparedReport::FileSuffix);
            if (!path.isEmpty())
                savePrepared(path);
        });

    m_exportMenu = new QMenu(this);
    m_exportMenu->setObjectName(QStringLiteral("ExportMenu"));
    // The export button has no slot of its own. Its menu lists one entry per export, and
    // InstantPopup opens that menu on a plain click.
    m_exportAction
        = m_toolBar->addAction(icon("document-export", QStyle::SP_DriveFDIcon), tr("Export"));
    m_exportAction->setObjectName(QStringLiteral("actExport"));
    m_exportAction->setMenu(m_exportMenu);
    if (auto* b = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(m_exportAction)))
        b->setPopupMode(QToolButton::InstantPopup);
    // Quick export repeats the export last written successfully and still asks for a file name.
    // After setExports it points at the first export.
    m_quickExportAction = add(QStringLiteral("actQuickExport"), tr("Quick export"),
        icon("document-send", QStyle::SP_ArrowForward), QKeySequence(Qt::CTRL | Qt::Key_E),
        [this] { runExport(m_lastExport); });
    m_pageSetupAction = add(QStringLiteral("actPageSetup"), tr("Page setup"),
        icon("document-page-setup", QStyle::SP_FileDialogDetailedView), QKeySequence(),
        [this] { pageSetup(); });
    // Stays disabled until setReprepare supplies a reprepare function.
    m_pageSetupAction->setEnabled(false);
    m_toolBar->addSeparator();

    add(QStringLiteral("actZoomOut"), tr("Zoom out"), icon("zoom-out", QStyle::SP_ArrowDown),
        QKeySequence::ZoomOut,
        [this] {
            // A zoom step switches to a fixed zoom first. Each step divides or multiplies by 1.25,
            // so 100 % goes to 80 % or to 125 %.
            m_view->setZoomMode(PreviewPageView::ZoomMode::Fixed);
            m_view->setZoom(m_view->zoom() / 1.25);
        })
        ->setIconText(QStringLiteral("−"));
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("ZoomBox"));
    m_zoomBox->setEditable(true);
    m_zoomBox->setInsertPolicy(QComboBox::NoInsert);
    // Each item's data is its zoom factor. The two mode entries carry -1 and -2, which the
    // activated handler tells apart from real factors. Index 2 selects the 100 % entry, matching
    // the view's starting zoom of 1.0.
    for (int z : { 50, 75, 100, 125, 150, 200, 300 })
        m_zoomBox->addItem(QStringLiteral("%1 %").arg(z), z / 100.0);
    m_zoomBox->addItem(tr("Page width"), -1.0);
    m_zoomBox->addItem(tr("Whole page"), -2.0);
    m_zoomBox->setCurrentIndex(2);
    m_toolBar->addWidget(m_zoomBox);
    // activated fires only on a user's choice, not on the setEditText from the zoomChanged
    // handler, so the two handlers do not feed each other.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int index) {
        double z = m_zoomBox->itemData(index).toDouble();
        if (z == -1.0)
            m_view->setZoomMode(PreviewPageView::ZoomMode::PageWidth);
        else if (z == -2.0)
            m_view->setZoomMode(PreviewPageView::ZoomMode::WholePage);
        else {
            m_view->setZoomMode(PreviewPageView::ZoomMode::Fixed);
            m_view->setZoom(z);
        }
    });
    // Typed text such as "150 %" loses its percent sign and spaces, giving 150 and a zoom of 1.5.
    // Text that is not a number, or is zero or negative, is ignored and the zoom stays as it was.
    connect(m_zoomBox->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        QString t = m_zoomBox->currentText();
        t.remove(u'%');
        bool ok = false;
        double z = t.trimmed().toDouble(&ok);
        if (ok && z > 0) {
            m_view->setZoomMode(PreviewPageView::ZoomMode::Fixed);
            m_view->setZoom(z / 100);
        }
    });
    add(QStringLiteral("actZoomIn"), tr("Zoom in"), icon("zoom-in", QStyle::SP_ArrowUp),
        QKeySequence::ZoomIn,
        [this] {
            m_view->setZoomMode(PreviewPageView::ZoomMode::Fixed);
            m_view->setZoom(m_view->zoom() * 1.25);
        })
        ->setIconText(QStringLiteral("+"));
    m_toolBar->addSeparator();

    add(QStringLiteral("actFirstPage"), tr("First page"),
        icon("go-first", QStyle::SP_MediaSkipBackward), QKeySequence(Qt::CTRL | Qt::Key_Home),
        [this] { m_view->goToPage(0); });
    // Previous and next pass the current page minus or plus one to goToPage without checking
    // either end themselves.
    add(QStringLiteral("actPriorPage"), tr("Previous page"),
        icon("go-previous", QStyle::SP_MediaSeekBackward), QKeySequence(Qt::Key_PageUp),
        [this] { m_view->goToPage(m_view->currentPage() - 1); });
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("PageBox"));
    m_pageBox->setRange(1, 1);
    // With keyboard tracking off, valueChanged comes only when a typed number is committed, so
    // typing "12" does not jump to page 1 first.
    m_pageBox->setKeyboardTracking(false);
    m_toolBar->addWidget(m_pageBox);
    m_pageCount = new QLabel(this);
    m_pageCount->setObjectName(QStringLiteral("PageCount"));
    m_toolBar->addWidget(m_pageCount);
    // The spin box counts from 1 and the view from 0. The comparison skips the jump when the box
    // was only set to match the view.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) {
        if (page - 1 != m_view->currentPage())
            m_view->goToPage(page - 1);
    });
    add(QStringLiteral("actNextPage"), tr("Next page"),
        icon("go-next", QStyle::SP_MediaSeekForward), QKeySequence(Qt::Key_PageDown),
        [this] { m_view->goToPage(m_view->currentPage() + 1); });
    add(QStringLiteral("actLastPage"), tr("Last page"),
        icon("go-last", QStyle::SP_MediaSkipForward), QKeySequence(Qt::CTRL | Qt::Key_End),
        [this] { m_view->goToPage(m_report.pageCount() - 1); });
    m_toolBar->addSeparator();
    add(QStringLiteral("actClosePreview"), tr("Close"),
        icon("window-close", QStyle::SP_DialogCloseButton), QKeySequence(), [this] { reject(); });
    // The toolbar's texts would crowd it; icons with tool tips keep it one line.
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Tool tips are built after all shortcuts are set, so that each tip can show its key.
    updateToolTips();
}

void ReportPreview::updateToolTips()
{
    // A hint is the action's caption and its key, so it follows a translated caption.
    for (QAction* a : m_toolBar->actions()) {
        // Separators and the actions holding the zoom and page widgets have no text, so they get
        // no tool tip.
        if (a->text().isEmpty())
            continue;
        const QKeySequence key = a->shortcut();
        // A hint reads like "Print (Ctrl+P)", with the key in the platform's own notation.
        a->setToolTip(key.isEmpty()
                ? a->text()
                : QStringLiteral("%1 (%2)").arg(a->text(), key.toString(QKeySequence::NativeText)));
    }
}

QAction* ReportPreview::addReportAction(
    const QString& name, const QString& text, std::function<void()> open)
{
    // Each report action starts a new group at the end of the tool bar, after Close.
    m_toolBar->addSeparator();
    QAction* a = m_toolBar->addAction(text);
    a->setObjectName(name);
    // The handler is moved into the slot. A ThulError from it becomes a message box, and the
    // preview stays open.
    connect(a, &QAction::triggered, this, [this, open = std::move(open)] {
        try {
            open();
        } catch (const ThulError& e) {
            showError(e.message());
        }
    });
    return a;
}

void ReportPreview::addTextSlots(TranslationClient& client)
{
    // Kept readable on the window too, beside the widgets' texts.
    auto slot = [this, &client](const QString& key, QString& text) {
        // The slot keeps a reference to the member string, so a later translation writes straight
        // into the title or filter that the next file dialog uses. The same text is mirrored in a
        // dynamic property named by its key.
        setProperty(key.toLatin1().constData(), text);
        client.addTextSlot(key, text, [this, key, &text](const QString& t) {
            text = t;
            setProperty(key.toLatin1().constData(), t);
        });
    };
    // The window title has no member of its own; a translation sets it on the window directly.
    client.addTextSlot(QStringLiteral("ReportPreview.windowTitle"), windowTitle(),
        [this](const QString& t) { setWindowTitle(t); });
    slot(QStringLiteral("OpenDialog.title"), m_openTitle);
    slot(QStringLiteral("SaveDialog.title"), m_saveTitle);
    slot(QStringLiteral("PreparedReport.filter"), m_preparedFilter);
    slot(QStringLiteral("AllFiles.filter"), m_allFilesFilter);
    // Export entries are found through the index stored in each menu action's data. An index
    // outside m_exports is skipped, and the callback checks the index again before writing.
    for (QAction* a : m_exportMenu->actions()) {
        const int i = a->data().toInt();
        if (i < 0 || i >= m_exports.size())
            continue;
        // The key follows the action's object name, for example "actExport_pdf.filter".
        const QString key = a->objectName() + QLatin1String(".filter");
        setProperty(key.toLatin1().constData(), m_exports[i].filter);
        client.addTextSlot(key, m_exports[i].filter, [this, key, i](const QString& t) {
            if (i < m_exports.size())
                m_exports[i].filter = t;
            setProperty(key.toLatin1().constData(), t);
        });
    }
    // Captions may have been translated, so the hints are rebuilt.
    updateToolTips();
}

void ReportPreview::setReport(PreparedReport report)
{
    // The view keeps a pointer to m_report, so the report is moved into the member first and the
    // view is pointed at it afterwards. The page box is then refitted to the new page count.
    m_report = std::move(report);
    m_view->setReport(&m_report);
    updateNavigation();
}

void ReportPreview::setExports(const QVector<ReportExport>& exports)
{
    m_exports = exports;
    // Old menu entries are removed. Each new entry runs its export by position in the list.
    m_exportMenu->clear();
    QStringList names;
    for (int i = 0; i < m_exports.size(); ++i) {
        QAction* a = m_exportMenu->addAction(m_exports[i].title, this, [this, i] { runExport(i); });
        // Named by the file type; a second export of one type (two kinds of text) gets a number.
        QString name = QStringLiteral("actExport_%1").arg(m_exports[i].suffix);
        // The plain name is recorded once per export and counted. Three exports with the suffix
        // txt therefore get actExport_txt, actExport_txt_2 and actExport_txt_3.
        if (names.contains(name))
            name += QStringLiteral("_%1").arg(names.count(name) + 1);
        names << QStringLiteral("actExport_%1").arg(m_exports[i].suffix);
        a->setObjectName(name);
        a->setData(i);
    }
    // Resets to the first export, because the old index may point past the end of the new list.
    m_lastExport = 0;
    // With no exports, both the export menu and quick export are disabled.
    m_exportAction->setEnabled(!m_exports.isEmpty());
    m_quickExportAction->setEnabled(!m_exports.isEmpty());
}

void ReportPreview::setReprepare(Reprepare reprepare, const PageSetup& current)
{
    m_reprepare = std::move(reprepare);
    m_page = current;
    // An empty function disables page setup.
    m_pageSetupAction->setEnabled(bool(m_reprepare));
}

// Converts the view's 0-based page to the 1-based number used by the print dialog and by callers.
int ReportPreview::currentPage() const { return m_view->currentPage() + 1; }

void ReportPreview::updateNavigation()
{
    // An empty report still gives the spin box the range 1..1, while the label shows the real
    // count, here " / 0 ".
    const int pages = std::max(1, m_report.pageCount());
    // Blocks the spin box's valueChanged while its range and value follow the view, so this update
    // does not call goToPage back.
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setRange(1, pages);
    m_pageBox->setValue(m_view->currentPage() + 1);
    m_pageCount->setText(QStringLiteral(" / %1 ").arg(m_report.pageCount()));
}

void ReportPreview::showError(const QString& message) { showErrorBox(this, message); }

QString ReportPreview::askSaveName(const QString& filter, const QString& suffix)
{
    // The dialog starts in the last folder used and adds the default suffix when none is typed. It
    // does not ask before replacing an existing file.
    QFileDialog dialog(this, tr("Save as"), m_lastFolder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // A cancelled dialog returns an empty string, which every caller takes as a reason to do
    // nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    QString path = dialog.selectedFiles().constFirst();
    m_lastFolder = QFileInfo(path).absolutePath();
    return path;
}

void ReportPreview::printWithDialog()
{
    // An empty report opens no dialog and prints nothing.
    if (m_report.isEmpty())
        return;
    // A new printer object starts on the system's default printer.
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    // The dialog offers pages from 1 to the report's page count, and it can also offer the current
    // page.
    dialog.setMinMax(1, m_report.pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // from and to stay 0 for all pages, which print reads as the whole report. For the current
    // page, the same 1-based number is used for both ends.
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = currentPage();
    }
    try {
        BusyCursor busy;
        ReportPainter::print(m_report, printer, from, to);
    } catch (const ThulError& e) {
        showError(e.message());
    }
}

void ReportPreview::openPrepared(const QString& path)
{
    try {
        BusyCursor busy;
        // If opening throws, the shown report and the reprepare function stay as they were. Only a
        // report that loads clears the function.
        setReport(PreparedReport::open(path));
        // A report read from a file has no data behind it to prepare again.
        m_reprepare = nullptr;
        m_pageSetupAction->setEnabled(false);
        m_lastFolder = QFileInfo(path).absolutePath();
    } catch (const ThulError& e) {
        showError(e.message());
    }
}

void ReportPreview::savePrepared(const QString& path)
{
    try {
        BusyCursor busy;
        // The report is written as it is shown. A failure leaves the dialog and the report
        // unchanged.
        m_report.save(path);
    } catch (const ThulError& e) {
        showError(e.message());
    }
}

void ReportPreview::exportTo(int exportIndex, const QString& path)
{
    if (exportIndex < 0 || exportIndex >= m_exports.size())
        return;
    try {
        BusyCursor busy;
        m_exports[exportIndex].write(m_report, path);
        // Only an export that succeeds becomes the one that quick export repeats.
        m_lastExport = exportIndex;
    } catch (const ThulError& e) {
        showError(e.message());
    }
}

void ReportPreview::runExport(int exportIndex)
{
    // An index out of range, such as 0 when there are no exports, does nothing.
    if (exportIndex < 0 || exportIndex >= m_exports.size())
        return;
    const ReportExport& e = m_exports[exportIndex];
    QString path = askSaveName(e.filter, e.suffix);
    if (!path.isEmpty())
        exportTo(exportIndex, path);
}

void ReportPreview::pageSetup()
{
    if (!m_reprepare)
        return;
    QPrinter printer(QPrinter::HighResolution);
    // The dialog opens on the current paper: m_page's size and margins in millimetres, always in
    // portrait.
    QPageLayout layout(QPageSize(QSizeF(m_page.width, m_page.height), QPageSize::Millimeter),
        QPageLayout::Portrait,
        QMarginsF(m_page.leftMargin, m_page.topMargin, m_page.rightMargin, m_page.bottomMargin),
        QPageLayout::Millimeter);
    printer.setPageLayout(layout);
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The chosen layout is read back in millimetres as the full sheet's width and height and the
    // four margins. All other fields come from the copy of m_page.
    QPageLayout chosen = printer.pageLayout();
    chosen.setUnits(QPageLayout::Millimeter);
    PageSetup page = m_page;
    const QRectF full = chosen.fullRect(QPageLayout::Millimeter);
    const QMarginsF m = chosen.margins(QPageLayout::Millimeter);
    page.width = full.width();
    page.height = full.height();
    page.leftMargin = m.left();
    page.topMargin = m.top();
    page.rightMargin = m.right();
    page.bottomMargin = m.bottom();
    try {
        BusyCursor busy;
        // m_page changes only after preparing again succeeds, so a failure leaves the old paper
        // and the old pages in the dialog.
        PreparedReport again = m_reprepare(page);
        m_page = page;
        setReport(std::move(again));
    } catch (const ThulError& e) {
        showError(e.message());
    }
}

namespace {

// Page setup in the preview prepares the design again on the new paper; bands that fill the
// width follow it.
ReportPreview::Reprepare reprepareOnPaper(
    ReportEngine& engine, const ReportTemplate& design, std::function<PreparedReport()> prepare)
{
    // The engine is held by reference and must outlive the returned function. The design is copied
    // once and every call starts from that copy, so repeated page setups never stack widenings.
    return [&engine, design, prepare = std::move(prepare)](const PageSetup& page) {
        ReportTemplate t = design;
        const double oldWidth = t.page.bandWidth();
        t.page = page;
        for (ReportBand& b : t.bands) {
            for (ReportObject& o : b.objects) {
                // An object that starts at the left edge and spans the old band width is stretched
                // to the new width. If the band goes from 180 mm to 267 mm, an object at 0 with
                // width 180 gets width 267, while narrower objects keep their size.
                if (o.rect.left() == 0 && qFuzzyCompare(o.rect.width(), oldWidth))
                    o.rect.setWidth(t.page.bandWidth());
            }
        }
        // The engine's design is replaced before prepare runs, so prepare sees the new paper.
        engine.setDesign(t);
        return prepare();
    };
}

} // namespace

void showReportPreview(MeasurementReport& report, QWidget* parent, ExportView* progress,
    const WindowTranslator& translate, const std::function<void(QWidget*)>& openSummary)
{
    // Preparation happens before any window exists, so a failure reaches the caller as an
    // exception with nothing opened.
    PreparedReport pages;
    {
        BusyCursor busy;
        report.SetupReport();
        std::optional<DelayedProgress> shown;
        // Without a progress view, shown stays empty and the callback ignores every update.
        if (progress)
            shown.emplace(*progress, QString(), MeasurementExports::DefaultProgressDelay);
        // The callback refers to shown, a local of this block, so it is removed on failure as well
        // as on success, before shown goes out of scope.
        report.frxReport1.setProgress([&shown](int, double done) {
            if (shown)
                shown->set(done);
        });
        try {
            pages = report.prepareReport();
        } catch (...) {
            report.frxReport1.setProgress({});
            throw;
        }
        report.frxReport1.setProgress({});
    }
    ReportPreview preview(parent);
    // Exports are set before addTextSlots, so that their filters can be translated.
    preview.setExports(report.exports());
    preview.setReport(std::move(pages));
    const ReportTemplate design = report.frxReport1.design();
    // Preparing again starts from the design as it was before any page setup, and that design's
    // paper is what the page setup dialog first shows.
    preview.setReprepare(
        reprepareOnPaper(report.frxReport1, design, [&report] { return report.prepareReport(); }),
        design.page);
    if (openSummary) {
        // The summary opens with the preview as its parent, so it stacks over the modal preview.
        preview.addReportAction(QStringLiteral("actSummaryReport"),
            QCoreApplication::translate("ReportPreview", "Summary report"),
            [&preview, openSummary] { openSummary(&preview); });
    }
    // Without a translator, or when the translator returns no client, the texts keep their tr()
    // values.
    if (TranslationClient* client = translate ? translate(&preview) : nullptr)
        preview.addTextSlots(*client);
    // exec blocks until the dialog closes. The preview and its reprepare function, which capture
    // report by reference, do not outlive this call.
    preview.exec();
}

void showSummaryPreview(SummaryReport& report, const QVector<ReportExport>& exports,
    QWidget* parent, const WindowTranslator& translate)
{
    PreparedReport pages;
    {
        BusyCursor busy;
        // setupAndPrepare runs under the busy cursor before the dialog is built, so its exceptions
        // leave no window behind.
        pages = report.setupAndPrepare();
    }
    ReportPreview preview(parent);
    preview.setExports(exports);
    preview.setReport(std::move(pages));
    const ReportTemplate design = report.engine.design();
    // Preparing again goes through report.prepare, with the engine's copied design widened to the
    // new paper.
    preview.setReprepare(
        reprepareOnPaper(report.engine, design, [&report] { return report.prepare(); }),
        design.page);
    if (TranslationClient* client = translate ? translate(&preview) : nullptr)
        preview.addTextSlots(*client);
    preview.exec();
}
