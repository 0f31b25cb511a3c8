#pragma once

#include "output/report/ReportFormat.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

// What an expression may ask of the report being prepared. Both calls throw ReportError for
// a name they do not know.
class ExpressionContext {
public:
    virtual ~ExpressionContext() = default;
    virtual QVariant fieldValue(const QString& dataSet, const QString& field) const = 0;
    // Page, Page#, TotalPages#, Date, Time, Now, Line# ...
    virtual QVariant variable(const QString& name) const = 0;
};

// One expression: field references (ds."FIELD" and <ds."FIELD">), variables (<Page>, Date,
// TotalPages#), numbers, 'strings', + - * /, comparisons, and, or, not, and the functions IIF,
// FormatFloat, FormatDateTime, IntToStr, FloatToStr, Trim, UpperCase, LowerCase.
class Expression {
public:
    struct Node;

    // Throws ReportError naming the expression and the fault.
    static Expression parse(const QString& text);
    QVariant evaluate(const ExpressionContext& context) const;

private:
    QString m_text;
    std::shared_ptr<const Node> m_root;
};

// A memo's text: literal parts and [expression] parts, parsed once when the template loads.
class MemoText {
public:
    MemoText() = default;
    explicit MemoText(const QString& text); // throws ReportError
    // displayFormat "datetime:<mask>" or "number:<mask>" shapes the values of the expressions.
    QString evaluate(const ExpressionContext& context, const QString& displayFormat) const;

private:
    struct Part {
        QString literal;
        std::shared_ptr<Expression> expression;
    };
    QVector<Part> m_parts;
};
