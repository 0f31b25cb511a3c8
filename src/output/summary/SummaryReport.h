#pragma once

#include "output/report/ReportEngine.h"
#include "store/ObjectSummary.h"

#include <functional>
#include <memory>

class Database;

// The summary report: per marked object one block with its names, the logger's serial number,
// the statistics of its marked readings, its limits, a pass/fail verdict, a small chart and a
// signature line. Laid out by a template per language ("MervTHULsum_" + code + "T.fr3", English
// for any other), filled from the data set frxSummary; the chart goes into the picture object
// "PictureObjectChart" and the verdict memo "MemoVerdict" is coloured by it.
class SummaryReport {
public:
    // programPath ends with "/"; temperatureScale 0 Celsius, 1 Fahrenheit, read at setup.
    SummaryReport(Database& db, QString programPath, std::function<int()> languageNumber,
        std::function<int()> temperatureScale, std::function<int()> deviceId,
        std::function<double()> activationKelvin);
    ~SummaryReport();
    SummaryReport(const SummaryReport&) = delete;
    SummaryReport& operator=(const SummaryReport&) = delete;

    // Reads the marked objects with their statistics and loads the template of the current
    // language. Throws ReportError "Cannot open file ..." for a missing template, DatabaseError.
    void setup();
    PreparedReport prepare() { return engine.prepare(); }
    PreparedReport setupAndPrepare();

    static QString templateFileName(int languageNumber);
    QString templatePath() const;
    const QVector<ObjectSummary>& objects() const { return m_objects; }

    // Durations as hours:minutes:seconds, the hours running past a day.
    static QString duration(qint64 seconds);

    ReportEngine engine;

private:
    class Source;
    void beforePrint(ReportObject& object);

    Database& m_db;
    QString m_programPath;
    std::function<int()> m_languageNumber;
    std::function<int()> m_temperatureScale;
    std::function<int()> m_deviceId;
    std::function<double()> m_activationKelvin;
    QVector<ObjectSummary> m_objects; // statistics in the scale shown
    bool m_fahrenheit = false;
    std::unique_ptr<Source> m_source;
};
