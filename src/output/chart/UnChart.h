#pragma once

#include "output/chart/ChartRanges.h"

#include <QDialog>
#include <QPicture>
#include <memory>

class ChartMouseView;
class MeasurementStore;
class PreparedReport;
class QFileDialog;
class QLineSeries;
class QPrinter;
class QPushButton;
class ReportEngine;
struct ReportObject;
class TemperatureChart;

// The chart window: one object's marked temperatures over time, with buttons that zoom, scroll
// and reset the view, print the chart and save it as a JPEG picture. Created once at start-up
// and reused; every opening rebuilds its content.
class TWykresForm : public QDialog {
    Q_OBJECT

public:
    explicit TWykresForm(QWidget* mainWindow);
    ~TWykresForm() override;

    static inline const QString ChartTemplateName = QStringLiteral("MervTHULchart.fr3");
    static inline const QString PictureObjectName = QStringLiteral("PictureChart");
    // The data set the chart template reads the object's names from: fields NAZWA_DEV,
    // NAZWA_LONG, TITLE (the chart's title) and LEGEND (the series' legend text).
    static inline const QString ReportSourceName = QStringLiteral("frxChart");

    // actChart's steps before showing the window: empties the chart, titles it with the object
    // selected in store.FDQObiekty, reads the marked results of store.FDQWyniki in the scale
    // (the item index of RGjednostkaT: 0 Celsius, 1 Fahrenheit), sets the legend text
    // (phrase 5) and fits the axes. The result list's current row ends on its last row.
    // Throws DatabaseError when the result list has to be opened and cannot be.
    void fillChart(MeasurementStore& store, int temperatureScale, const QString& legendText);
    // actChartExecute: fillChart, then the window modally; returns when the user has closed it.
    void openFor(MeasurementStore& store, int temperatureScale, const QString& legendText);

    // Fits the axes to the data; the opening view.
    void RescaleAxis();
    // The save dialog's file type text, which follows the language.
    void setSavePictureFilter(const QString& filter);

    // The report engine that prints and saves the chart (frxReport1) and the folder of the
    // chart template (ProgramPath, ending with a separator). Attaches frxReport1BeforePrint
    // to the engine.
    void setReport(ReportEngine* frxReport1, const QString& programPath);
    QString chartTemplatePath() const;

    // Loads the chart template, prepares it with the chart in its current view in
    // "PictureChart", then prints it through the print dialog, or with ToJPG writes it to
    // jpegFileName. Throws ReportError "Cannot open file "<path>". <reason>" when the template
    // is missing; nothing is printed or written then.
    void PrintChart(bool ToJPG);
    // The engine's before-print handler: puts the chart into the object named "PictureChart".
    void frxReport1BeforePrint(ReportObject& object) const;
    // The chart in its current view drawn as a vector picture of size pixels (1/96 inch).
    QPicture chartPicture(QSize size) const;

    // Where "Export to picture" writes (frxJPEGExport1's file name).
    QString jpegFileName;
    // A name typed without an extension gets ".jpg".
    static QString withJpgSuffix(const QString& path);

    // Kept between prints, so the print dialog offers the last choice again.
    QPrinter& printer();

    TemperatureChart* chart() const { return m_chart; }

    QWidget* Panel1 = nullptr;
    ChartMouseView* Chart1 = nullptr;
    QLineSeries* SeriesT = nullptr;
    QPushButton* BitBtn2 = nullptr; // zoom in
    QPushButton* BitBtn3 = nullptr; // zoom out
    QPushButton* BitBtn4 = nullptr; // opening view
    QPushButton* BitBtn6 = nullptr; // up
    QPushButton* BitBtn5 = nullptr; // left
    QPushButton* BitBtn7 = nullptr; // right
    QPushButton* BitBtn8 = nullptr; // down
    QPushButton* btnPrint = nullptr; // "Print chart"
    QPushButton* BitBtn1 = nullptr; // "Export to picture"
    QPushButton* btnClose = nullptr;
    QFileDialog* SavePictureDialog1 = nullptr;

    // Zoom by percent on both axes: 110 in, 90 out.
    static constexpr double ZoomInPercent = 110;
    static constexpr double ZoomOutPercent = 90;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BitBtn1Click();
    void btnPrintClick();
    void scroll(ChartScroll direction);
    void printPrepared(const PreparedReport& report);

    TemperatureChart* m_chart = nullptr;
    ReportEngine* m_report = nullptr;
    QString m_programPath;
    QString m_objectDev;
    QString m_objectLong;
    std::unique_ptr<QPrinter> m_printer;
};
