// The summary report in the main window: a menu on the "Report" button (its arrow, or a right
// click) offers the measurement report and the summary report; the measurement report's preview
// offers the summary too. A plain click on the button still previews the measurement report.
#include "shell/MainUniTHUL.h"

#include "output/MeasurementReport.h"
#include "output/preview/ReportPreview.h"
#include "output/summary/SummaryReport.h"
#include "shell/StatisticsSettings.h"
#include "store/MeasurementStore.h"

#include <QMenu>
#include <QPushButton>
#include <QToolButton>

void TMainUniTHULForm::buildSummaryReport()
{
    actReportMeasurement = new QAction(QStringLiteral("Measurement report"), this);
    actReportMeasurement->setObjectName(QStringLiteral("actReportMeasurement"));
    actReportSummary = new QAction(QStringLiteral("Summary report"), this);
    actReportSummary->setObjectName(QStringLiteral("actReportSummary"));
    auto shown = [this](auto command) {
        return [this, command] {
            try {
                command();
            } catch (const ThulError& e) {
                showError(e.message());
            }
        };
    };
    connect(actReportMeasurement, &QAction::triggered, this, shown([this] { btnRaportClick(); }));
    connect(actReportSummary, &QAction::triggered, this,
        shown([this] { actReportSummaryExecute(this); }));

    PopReport = new QMenu(this);
    PopReport->setObjectName(QStringLiteral("PopReport"));
    PopReport->addAction(actReportMeasurement);
    PopReport->addAction(actReportSummary);

    // An arrow inside the button's right edge: the button keeps its place, size and click.
    btnRaportMenu = new QToolButton(btnRaport);
    btnRaportMenu->setObjectName(QStringLiteral("btnRaportMenu"));
    btnRaportMenu->setArrowType(Qt::DownArrow);
    btnRaportMenu->setAutoRaise(true);
    btnRaportMenu->setToolTip(QStringLiteral("More reports"));
    btnRaportMenu->setGeometry(btnRaport->width() - 24, 2, 22, btnRaport->height() - 4);
    connect(btnRaportMenu, &QToolButton::clicked, this,
        [this] { PopReport->popup(btnRaport->mapToGlobal(QPoint(0, btnRaport->height()))); });
    btnRaport->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(btnRaport, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { PopReport->popup(btnRaport->mapToGlobal(at)); });
}

void TMainUniTHULForm::ensureSummaryReport()
{
    if (m_summary || !m_report)
        return;
    m_summary = std::make_unique<SummaryReport>(
        m_store->FDConnection1, m_report->programPath(), [this] { return GetActLangNbr(); },
        [this] { return RGjednostkaTIndex(); }, [this] { return m_store->currentDeviceId(); },
        [this] { return loadActivationKelvin(m_settingsPath); });
}

void TMainUniTHULForm::actReportSummaryExecute(QWidget* parent)
{
    ensureSummaryReport();
    if (!m_summary || !m_databaseReady)
        return;
    showSummaryPreview(
        *m_summary, m_report->exports(), parent, [this](QWidget* w) { return translateWindow(w); });
}
