/*
 * Shows one object's chart in a frameless modal dialog: a button panel sits above a ChartMouseView
 * that holds a TemperatureChart, and every button or mouse signal is forwarded to a chart method.
 * fillChart loads the chart from the store and also keeps the object's two names for printing.
 * PrintChart loads the chart template and attaches a ChartReportSource only while the engine
 * prepares it. The engine's before-print hook then places a vector picture of the current view
 * into the template's picture object. The prepared report goes either to the print dialog or to
 * the JPEG file that BitBtn1Click chose.
 */
#include "output/chart/UnChart.h"

#include "dialogs/DialogLook.h"
#include "output/chart/ChartData.h"
#include "output/chart/ChartMouseView.h"
#include "output/chart/JpegExport.h"
#include "output/chart/TemperatureChart.h"
#include "output/print/ReportPrint.h"
#include "output/report/ReportEngine.h"
#include "store/MeasurementStore.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <cmath>

namespace {

// Panel look and size. The chart view fills the client area below the panel, 543 - 104 = 439
// pixels tall.
const QColor PanelColour(237, 237, 237);
const QColor PanelBorder(128, 64, 64);
constexpr int PanelHeight = 104;
constexpr QSize ClientSize(896, 543);

// The names the chart template prints, for as long as one preparation runs.
class ChartReportSource : public ReportDataSource {
public:
    // The keys must be upper case, because value() upper-cases the field before looking it up; a
    // lower-case key would never be found.
    explicit ChartReportSource(QHash<QString, QString> values)
        : m_values(std::move(values))
    {
    }
    QString name() const override { return TWykresForm::ReportSourceName; }
    QVariant value(const QString& field) const override
    {
        // "legend", "Legend" and "LEGEND" all find the LEGEND entry; any name not in the table
        // throws a ReportError that names this source and the field.
        auto it = m_values.constFind(field.toUpper());
        if (it == m_values.constEnd())
            throw ReportError(QStringLiteral("%1: Field '%2' not found").arg(name(), field));
        return *it;
    }

private:
    QHash<QString, QString> m_values;
};

// Keeps a data source attached to the engine for exactly its own lifetime. The destructor detaches
// it even when prepare throws, so the engine is never left pointing at a source on a stack that
// has gone.
class SourceAttached {
public:
    SourceAttached(ReportEngine& engine, ReportDataSource& source)
        : m_engine(engine)
        , m_source(source)
    {
        m_engine.addDataSource(&m_source);
    }
    ~SourceAttached() { m_engine.removeDataSource(&m_source); }
    // Copying is deleted so that the source is detached only once.
    SourceAttached(const SourceAttached&) = delete;
    SourceAttached& operator=(const SourceAttached&) = delete;

private:
    ReportEngine& m_engine;
    ReportDataSource& m_source;
};

// A button with an SVG icon of glyphSize pixels square, placed in parent's coordinates. With
// Qt::TabFocus it takes focus from the keyboard only, not from a click.
QPushButton* glyphButton(QWidget* parent, const QString& name, const QString& glyph,
    const QRect& geometry, int glyphSize)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    b->setIcon(DialogLook::svgIcon(glyph, QSize(glyphSize, glyphSize)));
    b->setIconSize(QSize(glyphSize, glyphSize));
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

}

TWykresForm::TWykresForm(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("WykresForm"));
    DialogLook::prepareWindow(this, ClientSize);
    setFont(DialogLook::font(16));
    setModal(true);

    // WA_StyledBackground is needed for the style sheet's background to paint on a plain QWidget.
    // The #Panel1 selector keeps the rule off the child buttons.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, ClientSize.width(), PanelHeight);
    Panel1->setAttribute(Qt::WA_StyledBackground);
    Panel1->setStyleSheet(QStringLiteral("QWidget#Panel1 { background: %1; border: 2px solid %2; }")
                              .arg(PanelColour.name(), PanelBorder.name()));

    const QString icons = QStringLiteral(":/icons/");
    // Three 50-pixel zoom buttons sit on the left. The four arrows form a cross: up at y 8, down
    // at y 54, and left and right beside them at y 30.
    BitBtn2 = glyphButton(Panel1, QStringLiteral("BitBtn2"), icons + QStringLiteral("zoom-in.svg"),
        QRect(24, 25, 50, 50), 36);
    BitBtn3 = glyphButton(Panel1, QStringLiteral("BitBtn3"), icons + QStringLiteral("zoom-out.svg"),
        QRect(80, 25, 50, 50), 36);
    BitBtn4 = glyphButton(Panel1, QStringLiteral("BitBtn4"),
        icons + QStringLiteral("zoom-reset.svg"), QRect(136, 25, 50, 50), 36);
    BitBtn6 = glyphButton(Panel1, QStringLiteral("BitBtn6"), icons + QStringLiteral("arrow-up.svg"),
        QRect(288, 8, 40, 40), 26);
    BitBtn5 = glyphButton(Panel1, QStringLiteral("BitBtn5"),
        icons + QStringLiteral("arrow-left.svg"), QRect(242, 30, 40, 40), 26);
    BitBtn7 = glyphButton(Panel1, QStringLiteral("BitBtn7"),
        icons + QStringLiteral("arrow-right.svg"), QRect(334, 30, 40, 40), 26);
    BitBtn8 = glyphButton(Panel1, QStringLiteral("BitBtn8"),
        icons + QStringLiteral("arrow-down.svg"), QRect(288, 54, 40, 40), 26);
    btnPrint = glyphButton(Panel1, QStringLiteral("btnPrint"),
        icons + QStringLiteral("printer.svg"), QRect(448, 30, 193, 40), 24);
    btnPrint->setText(QStringLiteral("Print chart"));
    BitBtn1 = glyphButton(Panel1, QStringLiteral("BitBtn1"), icons + QStringLiteral("picture.svg"),
        QRect(671, 30, 193, 40), 24);
    BitBtn1->setText(QStringLiteral("Export to picture"));
    // The window has no caption: a small close button in the panel's corner (Esc closes too).
    btnClose = glyphButton(Panel1, QStringLiteral("btnClose"), icons + QStringLiteral("cancel.svg"),
        QRect(868, 6, 22, 22), 14);
    btnClose->setFlat(true);
    // Tooltips for the seven view buttons; the print, export and close buttons have no tooltip.
    const std::pair<QPushButton*, const char*> hints[]
        = { { BitBtn2, "Zoom in" }, { BitBtn3, "Zoom out" }, { BitBtn4, "Reset view" },
              { BitBtn5, "Move the curve left" }, { BitBtn6, "Move the curve up" },
              { BitBtn7, "Move the curve right" }, { BitBtn8, "Move the curve down" } };
    for (const auto& [button, hint] : hints)
        button->setToolTip(QString::fromLatin1(hint));

    // The chart is made without a parent and handed to the view by setChart. SeriesT repeats the
    // chart's series pointer, so the form and the chart expose the same series.
    m_chart = new TemperatureChart;
    SeriesT = m_chart->SeriesT;
    Chart1 = new ChartMouseView(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setChart(m_chart);
    // The view starts at the panel's lower edge and fills the rest of the client area.
    Chart1->setGeometry(0, PanelHeight, ClientSize.width(), ClientSize.height() - PanelHeight);
    Chart1->setFrameShape(QFrame::NoFrame);

    SavePictureDialog1 = new QFileDialog(this);
    SavePictureDialog1->setObjectName(QStringLiteral("SavePictureDialog1"));
    SavePictureDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SavePictureDialog1->setFileMode(QFileDialog::AnyFile);
    // This text is only the starting filter; setSavePictureFilter replaces it.
    setSavePictureFilter(QStringLiteral("JPEG Image File (*.jpg)"));
    SavePictureDialog1->setDefaultSuffix(QStringLiteral("jpg"));
    // An existing picture is replaced without a question.
    SavePictureDialog1->setOption(QFileDialog::DontConfirmOverwrite);

    // Buttons zoom by a fixed percent. The wheel passes ZoomInPercent with a signed notch count,
    // so a negative count zooms out.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { m_chart->zoomPercent(ZoomInPercent); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { m_chart->zoomPercent(ZoomOutPercent); });
    connect(BitBtn4, &QPushButton::clicked, this, &TWykresForm::RescaleAxis);
    connect(BitBtn6, &QPushButton::clicked, this, [this] { scroll(ChartScroll::Up); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { scroll(ChartScroll::Left); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { scroll(ChartScroll::Right); });
    connect(BitBtn8, &QPushButton::clicked, this, [this] { scroll(ChartScroll::Down); });
    connect(btnPrint, &QPushButton::clicked, this, &TWykresForm::btnPrintClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TWykresForm::BitBtn1Click);
    // Closing is an accept, so exec() returns Accepted.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(Chart1, &ChartMouseView::resetRequested, this, &TWykresForm::RescaleAxis);
    connect(Chart1, &ChartMouseView::zoomRequested, m_chart, &TemperatureChart::zoomToArea);
    connect(Chart1, &ChartMouseView::panRequested, m_chart, &TemperatureChart::panByPixels);
    connect(Chart1, &ChartMouseView::wheelZoomRequested, this,
        [this](QPointF at, int notches) { m_chart->zoomAt(at, ZoomInPercent, notches); });
}

TWykresForm::~TWykresForm() = default;

// The order matters. The scale is set before the points and limits, so the labels and an empty
// chart's range use it. The view is fitted last, so it covers the points that were just read. When
// FDQObiekty is not open, both names become empty strings, and the template then prints them
// empty.
void TWykresForm::fillChart(
    MeasurementStore& store, int temperatureScale, const QString& legendText)
{
    // 1. No points, no legend.
    m_chart->clearPoints();
    // 2. The object selected in the main window's list.
    m_objectDev = store.FDQObiekty.isOpen()
        ? store.FDQObiekty.fieldValue(QStringLiteral("NAZWA_DEV")).toString()
        : QString();
    m_objectLong = store.FDQObiekty.isOpen()
        ? store.FDQObiekty.fieldValue(QStringLiteral("NAZWA_LONG")).toString()
        : QString();
    m_chart->setTitle(ChartData::chartTitle(store.FDQObiekty));
    // 3. The unit of the value labels.
    m_chart->setTemperatureScale(temperatureScale);
    // 4. The marked results, in time order, and the object's limits.
    m_chart->setPoints(ChartData::readMarkedPoints(store, temperatureScale));
    m_chart->setLimits(ChartData::selectedLimits(store, temperatureScale));
    // 5. The legend.
    m_chart->setLegendText(legendText);
    // clearPoints hid the legend, so it is shown again here.
    m_chart->legend()->show();
    // 6. The opening view.
    RescaleAxis();
}

void TWykresForm::openFor(MeasurementStore& store, int temperatureScale, const QString& legendText)
{
    // exec() blocks until the window is closed.
    fillChart(store, temperatureScale, legendText);
    exec();
}

void TWykresForm::RescaleAxis() { m_chart->RescaleAxis(); }

void TWykresForm::scroll(ChartScroll direction) { m_chart->scrollView(direction); }

// Without an engine no hook is installed, and PrintChart then throws.
void TWykresForm::setReport(ReportEngine* frxReport1, const QString& programPath)
{
    m_report = frxReport1;
    m_programPath = programPath;
    if (m_report)
        m_report->setBeforePrint([this](ReportObject& object) { frxReport1BeforePrint(object); });
}

// This is a plain concatenation, so programPath must already end with a separator.
QString TWykresForm::chartTemplatePath() const { return m_programPath + ChartTemplateName; }

// Created on first use in high resolution and kept, so later print dialogs start from the last
// settings.
QPrinter& TWykresForm::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

// The title and legend are read from the chart at the moment of printing; the object's names come
// from the last fillChart.
void TWykresForm::PrintChart(bool ToJPG)
{
    if (!m_report)
        throw ReportError(QStringLiteral("The chart cannot be printed: no report engine is set."));
    // A missing template leaves the engine empty and ends here with its message.
    m_report->loadFromFile(chartTemplatePath());

    ChartReportSource names(QHash<QString, QString> { { QStringLiteral("NAZWA_DEV"), m_objectDev },
        { QStringLiteral("NAZWA_LONG"), m_objectLong },
        { QStringLiteral("TITLE"), m_chart->title() },
        { QStringLiteral("LEGEND"), SeriesT->name() } });
    // prepared is declared outside the block so it outlives the attachment; the names source is
    // attached only while prepare() runs.
    PreparedReport prepared;
    {
        SourceAttached attached(*m_report, names);
        prepared = m_report->prepare();
    }
    // The JPEG goes to jpegFileName, which BitBtn1Click sets just before it calls this.
    if (ToJPG)
        JpegExport::writeJpeg(prepared, jpegFileName);
    else
        printPrepared(prepared);
}

void TWykresForm::printPrepared(const PreparedReport& report)
{
    // The dialog works on the kept printer. Cancelling returns without printing anything.
    QPrintDialog dialog(&printer(), this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    ReportPainter::print(report, printer());
}

// Only the picture object named PictureChart is filled; any other object is left as it is. For
// example, a 100 mm wide rectangle gives 100 / 25.4 * 96 = 377.95, rounded to 378 pixels. A size
// that rounds to zero or less leaves the object untouched.
void TWykresForm::frxReport1BeforePrint(ReportObject& object) const
{
    if (object.name != PictureObjectName || object.type != ReportObject::Type::Picture)
        return;
    // Report units are 1/96 inch; the object's rectangle is in millimetres.
    const int width = int(std::lround(object.rect.width() / 25.4 * 96));
    const int height = int(std::lround(object.rect.height() / 25.4 * 96));
    if (width <= 0 || height <= 0)
        return;
    object.picture = chartPicture(QSize(width, height));
}

QPicture TWykresForm::chartPicture(QSize size) const
{
    // A second chart of the wanted size shows the same view: the window's chart keeps its
    // size, and the layout (fonts, labels, marker room) is worked out for the picture's.
    QGraphicsScene scene;
    // The copy belongs to the local scene, which deletes it when the function returns.
    // setPaintedSeries comes before copyFrom, so the series never draws itself into the picture.
    auto* copy = new TemperatureChart;
    scene.addItem(copy);
    copy->setPaintedSeries(true);
    copy->copyFrom(*m_chart);
    copy->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
    // Lay the title, legend and axes out now, not when the event loop next runs; the view is
    // then fitted to the plot area this size gives.
    copy->layout()->invalidate();
    copy->layout()->activate();
    // The view is set only after the layout has been activated, so the axes are fitted to the plot
    // area of this size and not to a stale one.
    copy->setView(m_chart->timeView(), m_chart->valueView());

    QPicture picture;
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QRectF area(QPointF(0, 0), QSizeF(size));
        // The scene draws the axes, title, legend and limits. paintSeries then draws the line and
        // triangles over them, as the chart requires.
        scene.render(&p, area, area);
        copy->paintSeries(p);
    }
    // The bounding rectangle is set to the full size, so the picture's extent is the whole chart
    // even where nothing is drawn near the edges.
    picture.setBoundingRect(QRect(QPoint(0, 0), size));
    return picture;
}

// For example, "chart" becomes "chart.jpg", while "chart.png" and an empty path are returned
// unchanged.
QString TWykresForm::withJpgSuffix(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QStringLiteral(".jpg");
}

// Cancelling or choosing no file does nothing. A ReportError from PrintChart passes up to the
// caller.
void TWykresForm::BitBtn1Click()
{
    // The last chosen name is offered again.
    if (!jpegFileName.isEmpty())
        SavePictureDialog1->selectFile(jpegFileName);
    if (SavePictureDialog1->exec() != QDialog::Accepted
        || SavePictureDialog1->selectedFiles().isEmpty())
        return;
    jpegFileName = withJpgSuffix(SavePictureDialog1->selectedFiles().constFirst());
    PrintChart(true);
}

void TWykresForm::btnPrintClick() { PrintChart(false); }

void TWykresForm::showEvent(QShowEvent* event)
{
    // The dialog is centred on its parent before Qt shows it.
    DialogLook::centreOn(this, parentWidget());
    QDialog::showEvent(event);
}

void TWykresForm::setSavePictureFilter(const QString& filter)
{
    SavePictureDialog1->setNameFilter(filter);
}
