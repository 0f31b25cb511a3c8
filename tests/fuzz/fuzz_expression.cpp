// Arbitrary text as a template brings it, once as a memo's text with [expression] parts and once
// as a single expression: either it parses or it is refused with ReportError, never a crash, a
// hang or an exhausted stack (deep nesting is refused); what parses evaluates against a report
// that knows every field and the usual variables.
#include "fuzz/FuzzSupport.h"
#include "output/report/Expression.h"
#include "output/report/ReportTemplate.h"

namespace {

class AnyReport : public ExpressionContext {
public:
    QVariant fieldValue(const QString& dataSet, const QString& field) const override
    {
        // Values of every kind the store gives: numbers, texts, times and nothing.
        switch ((dataSet.size() + field.size()) % 5) {
        case 0:
            return 21.45;
        case 1:
            return QStringLiteral("Probe; \"north\"");
        case 2:
            return QDateTime(QDate(2023, 7, 5), QTime(14, 3));
        case 3:
            return QVariant();
        default:
            return -7;
        }
    }
    QVariant variable(const QString& name) const override
    {
        if (name.compare(u"Page", Qt::CaseInsensitive) == 0
            || name.compare(u"Page#", Qt::CaseInsensitive) == 0)
            return 3;
        if (name.compare(u"Date", Qt::CaseInsensitive) == 0)
            return QDate(2024, 2, 29);
        if (name.compare(u"Now", Qt::CaseInsensitive) == 0)
            return QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59));
        throw ReportError(QStringLiteral("unknown variable ") + name);
    }
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const AnyReport report;
    try {
        const MemoText memo(text);
        for (const char* format : { "", "number:#,##0.00 °C;-0.0", "datetime:dd.mm.yyyy hh:nn" })
            memo.evaluate(report, QString::fromLatin1(format));
    } catch (const ReportError&) {
    }
    try {
        Expression::parse(text).evaluate(report);
    } catch (const ReportError&) {
    }
    return 0;
}
