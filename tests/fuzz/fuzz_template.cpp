// Arbitrary bytes as a report template file: reading it either gives a design or ReportError;
// a design is then prepared over small data sets, its pages turned into the exports' grid and
// its first page drawn. Nothing may crash or run away (a report of more than a few pages is
// stopped here, as the fuzzer's inputs are small).
#include "fuzz/FuzzSupport.h"
#include "output/export/DataGrid.h"
#include "output/report/ReportEngine.h"
#include "output/report/ReportPainter.h"

#include <QImage>
#include <QPainter>

namespace {

// A data set of three rows in which every field exists.
class Rows : public ReportDataSource {
public:
    explicit Rows(QString name)
        : m_name(std::move(name))
    {
    }
    QString name() const override { return m_name; }
    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    bool eof() const override { return m_row >= 3; }
    int rowCount() const override { return 3; }
    QVariant value(const QString& field) const override
    {
        if (field.size() % 2)
            return 20.5 + m_row;
        return QStringLiteral("%1 %2").arg(field).arg(m_row);
    }

private:
    QString m_name;
    int m_row = 0;
};

struct TooLong { };

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::needGuiApplication();
    ReportEngine engine;
    Rows objects(QStringLiteral("frxDBObiekty")), results(QStringLiteral("frxDBWyniki")),
        rows(QStringLiteral("rows")), groups(QStringLiteral("groups"));
    for (Rows* source : { &objects, &results, &rows, &groups })
        engine.addDataSource(source);
    engine.setProgress([](int pages, double) {
        if (pages > 20)
            throw TooLong();
    });
    PreparedReport report;
    try {
        engine.setDesign(ReportTemplate::parse(fuzz::bytes(data, size),
            QStringLiteral("/nonexistent-fuzz-folder"), QStringLiteral("fuzz.fr3")));
        report = engine.prepare();
    } catch (const ReportError&) {
        return 0;
    } catch (const TooLong&) {
        return 0;
    }
    DataGrid::fromReport(report, DataGrid::Selection::DataBands);
    if (!report.isEmpty()) {
        QImage page(120, 170, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter p(&page);
        ReportPainter::paintPage(p, report, 0, 0.5);
    }
    return 0;
}
