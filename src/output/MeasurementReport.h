#pragma once

#include "output/report/ReportEngine.h"
#include "output/report/ReportExport.h"

#include <functional>
#include <memory>

class MeasurementStore;

// The measurement report as the main window runs it: the report queries over the marked
// objects and results, the template of the current language, and the report's data sets
// frxDBObiekty, frxDBWyniki and frxUserDataSet1 (TempFF). The main window owns one instance.
class MeasurementReport {
public:
    // programPath ends with "/"; languageNumber is GetActLangNbr (0..6); temperatureScale is
    // the item index of RGjednostkaT (0 Celsius, 1 Fahrenheit), read while the report prepares.
    MeasurementReport(MeasurementStore& store, QString programPath,
        std::function<int()> languageNumber, std::function<int()> temperatureScale);
    ~MeasurementReport();
    MeasurementReport(const MeasurementReport&) = delete;
    MeasurementReport& operator=(const MeasurementReport&) = delete;

    // Re-opens the report queries for the current device, reads the first object's results,
    // and loads the template of the current language into frxReport1. Throws ReportError
    // "Cannot open file "<path>". <reason>" when the template cannot be read (frxReport1 is
    // then empty).
    void SetupReport();
    // Re-reads FDQfrxWyniki for the current object of FDQfrxObiekty (0 when there is none).
    void frxDBObiektyNext();
    // Sets value to the temperature scale when varName is exactly "TempFF"; otherwise leaves it.
    void frxUserDataSet1GetValue(const QString& varName, QVariant& value) const;

    // Prepares frxReport1 afresh. Throws ReportError.
    PreparedReport prepareReport() { return frxReport1.prepare(); }
    // SetupReport, then prepareReport: what "Report" and the exports run.
    PreparedReport setupAndPrepare();

    // "MervTHULrep_" + code + "T.fr3"; English for any number without a template of its own.
    static QString templateFileName(int languageNumber);
    QString templatePath() const;
    QString programPath() const { return m_programPath; }

    // The exports the preview's export menu offers (PDF from the start).
    void addExport(const ReportExport& e) { m_exports.append(e); }
    const QVector<ReportExport>& exports() const { return m_exports; }

    // The one report engine instance. The chart window loads its own template into it, and the
    // main window attaches frxReport1BeforePrint with frxReport1.setBeforePrint().
    ReportEngine frxReport1;

private:
    class DataSetSource;
    class UserSource;

    MeasurementStore& m_store;
    QString m_programPath;
    std::function<int()> m_languageNumber;
    std::function<int()> m_temperatureScale;
    std::unique_ptr<DataSetSource> m_frxDBObiekty;
    std::unique_ptr<DataSetSource> m_frxDBWyniki;
    std::unique_ptr<UserSource> m_frxUserDataSet1;
    QVector<ReportExport> m_exports;
};
