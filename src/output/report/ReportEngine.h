#pragma once

#include "output/report/Expression.h"
#include "output/report/PreparedReport.h"
#include "output/report/ReportTemplate.h"

#include <QDateTime>
#include <functional>
#include <memory>

// A data set the report reads by name: rows for the data bands, or values alone (a user data
// set whose values the application computes on request).
class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;
    virtual QString name() const = 0;
    virtual void first() { }
    virtual void next() { }
    virtual bool eof() const { return true; }
    // The number of rows when it is known without reading them; -1 otherwise.
    virtual int rowCount() const { return -1; }
    // Throws ReportError for a field it does not have.
    virtual QVariant value(const QString& field) const = 0;
};

// The banded report engine: holds one design at a time and prepares it into pages.
//
// Preparing prints the report title at the top of the first page, each master data band once
// per row of its data set (left out when its detail has no rows, unless the band says
// otherwise), the header of a data band before its first row, detail bands for every row of
// their data set, a new page whenever the next band does not fit, the page footer at the foot
// of every page, and TotalPages# once the last page is known.
class ReportEngine {
public:
    ReportEngine();
    ~ReportEngine();
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    // Empties the engine, then reads the template. Throws ReportError; the engine stays empty
    // after a failure.
    void loadFromFile(const QString& path);
    void setDesign(const ReportTemplate& design); // throws ReportError for a bad expression
    void clear();
    const ReportTemplate& design() const { return m_design; }
    bool isEmpty() const { return m_design.isEmpty(); }

    // Sources are looked up by name when the report is prepared; the engine does not own them.
    void addDataSource(ReportDataSource* source);
    void removeDataSource(ReportDataSource* source);

    // Called with a copy of every object just before it is printed; what the handler changes
    // (text, picture, size) is what gets printed.
    using BeforePrint = std::function<void(ReportObject&)>;
    void setBeforePrint(BeforePrint handler) { m_beforePrint = std::move(handler); }

    // The time the report says it was prepared at (Date, Time, Now); the system clock unless set.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Called each time a page is full, with the pages so far and how far the report has got
    // (0..1, from the rows of the outermost data set when it knows their number; else 0).
    using Progress = std::function<void(int pages, double done)>;
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // Prepares the loaded design afresh. Throws ReportError.
    PreparedReport prepare();

    // Width in millimetres of a text in a style, as the outputs draw it (used for autoWidth).
    static double textWidth(const QString& text, const TextStyle& style);
    // Space between a memo's edge and its text, in millimetres.
    static constexpr double TextGapX = 0.5;
    static constexpr double TextGapY = 0.25;

private:
    class Run;
    ReportTemplate m_design;
    QVector<QVector<MemoText>> m_texts; // per band, per object
    QVector<ReportDataSource*> m_sources;
    BeforePrint m_beforePrint;
    std::function<QDateTime()> m_clock;
    Progress m_progress;
};
