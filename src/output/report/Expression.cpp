/*
 * Parses report expressions into immutable trees, evaluates them against an ExpressionContext, and
 * splits memo texts into literal runs and bracketed expressions. A tokenizer with one token of
 * lookahead feeds a recursive-descent Parser. Its levels give the precedence from weakest to
 * strongest: or, and, a single comparison, plus and minus, times and divide, unary signs, and
 * primaries. Nesting is bounded both by the parser's recursion count and by each node's depth,
 * which keeps parsing and evaluation within MaxNesting levels. Evaluation chooses between numbers
 * and text by QVariant type, and bad input raises ReportError quoting the expression cut to 120
 * characters.
 */
#include "output/report/Expression.h"

#include "output/report/ReportTemplate.h"

#include <cmath>

// ---------------------------------------------------------------- expressions

struct Expression::Node {
    // Constants keep their value in constant. Field nodes use name for the data set and field for
    // the field. Call, Unary and Binary nodes hold their operands in args, one for Unary and two
    // for Binary.
    enum class Kind { Constant, Field, Variable, Call, Unary, Binary };
    Kind kind = Kind::Constant;
    QVariant constant;
    QString name; // data set, variable, function or operator
    QString field;
    QVector<std::shared_ptr<const Node>> args;
    int depth = 1; // levels of nodes down to the deepest leaf
};

namespace {

using NodePtr = std::shared_ptr<const Expression::Node>;
using Node = Expression::Node;

// Field tokens carry the data set in text and the field name in field. Number tokens carry both
// the text and the parsed value.
struct Token {
    enum class Type { End, Number, String, Ident, Field, Variable, Op, LParen, RParen, Comma };
    Type type = Type::End;
    QString text;
    QString field;
    double number = 0;
};

// Identifiers start with a letter or underscore and continue with letters, digits or underscores;
// letters include any Unicode letter.
bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Parsing, evaluating and freeing an expression recurse once per level: a limit keeps a
// damaged or hostile template from exhausting the stack. Real templates nest a few levels.
constexpr int MaxNesting = 100;

// An expression as an error message shows it: long ones are cut.
QString shown(const QString& text)
{
    // A 200-character expression is shown as its first 120 characters followed by "...".
    constexpr qsizetype Shown = 120;
    return text.size() <= Shown ? text : text.left(Shown) + QStringLiteral("...");
}

class Parser {
public:
    // Reads the first token, so m_tok always holds the next unconsumed token.
    explicit Parser(const QString& text)
        : m_s(text)
    {
        advance();
    }

    NodePtr parseAll()
    {
        // Anything left after the top level is an error. In "a<b<c" the second "<" remains and is
        // reported as unexpected, because comparisons do not chain.
        NodePtr n = orExpr();
        if (m_tok.type != Token::Type::End)
            fail(QStringLiteral("unexpected \"%1\"").arg(m_tok.text));
        return n;
    }

private:
    [[noreturn]] void fail(const QString& what) const
    {
        throw ReportError(QStringLiteral("Expression \"%1\": %2").arg(shown(m_s), what));
    }

    // One level of recursion in the parser; brackets and signs nest without making nodes.
    class Level {
    public:
        // The count rises on construction and falls in the destructor, even when fail throws, so
        // m_level always equals the number of unary calls in progress.
        explicit Level(Parser& parser)
            : m_parser(parser)
        {
            if (++m_parser.m_level > MaxNesting)
                m_parser.tooDeep();
        }
        ~Level() { --m_parser.m_level; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

    private:
        Parser& m_parser;
    };

    [[noreturn]] void tooDeep() const
    {
        fail(QStringLiteral("nested more than %1 levels deep").arg(MaxNesting));
    }

    // "<" opens a reference only where an operand is expected; elsewhere it compares.
    bool angleReference(Token& t)
    {
        // Looks past "<" and spaces for a name, an optional "#", an optional ."field" part and a
        // closing ">". "<Data."Name">" becomes a Field token and "<Total>" a Variable token.
        // Without a closing ">" it returns false with m_pos untouched, and the "<" is read as an
        // operator; an unclosed field name fails outright.
        qsizetype i = m_pos + 1;
        while (i < m_s.size() && m_s[i].isSpace())
            ++i;
        if (i >= m_s.size() || !isIdentStart(m_s[i]))
            return false;
        qsizetype start = i;
        while (i < m_s.size() && isIdentChar(m_s[i]))
            ++i;
        if (i < m_s.size() && m_s[i] == u'#')
            ++i;
        QString name = m_s.mid(start, i - start);
        QString field;
        bool isField = false;
        if (i + 1 < m_s.size() && m_s[i] == u'.' && m_s[i + 1] == u'"') {
            qsizetype end = m_s.indexOf(u'"', i + 2);
            if (end < 0)
                fail(QStringLiteral("a field name is not closed"));
            field = m_s.mid(i + 2, end - i - 2);
            isField = true;
            i = end + 1;
        }
        while (i < m_s.size() && m_s[i].isSpace())
            ++i;
        if (i >= m_s.size() || m_s[i] != u'>')
            return false;
        t.type = isField ? Token::Type::Field : Token::Type::Variable;
        t.text = name;
        t.field = field;
        m_pos = i + 1;
        return true;
    }

    void advance()
    {
        // An operand may follow the start, an operator, "(", "," or the words and, or and not.
        // After a name, a number or ")", a "<" always compares.
        bool operandExpected = m_tok.type == Token::Type::End || m_tok.type == Token::Type::Op
            || m_tok.type == Token::Type::LParen || m_tok.type == Token::Type::Comma
            || (m_tok.type == Token::Type::Ident
                && (m_tok.text.compare(u"and", Qt::CaseInsensitive) == 0
                    || m_tok.text.compare(u"or", Qt::CaseInsensitive) == 0
                    || m_tok.text.compare(u"not", Qt::CaseInsensitive) == 0));
        Token t;
        while (m_pos < m_s.size() && m_s[m_pos].isSpace())
            ++m_pos;
        if (m_pos >= m_s.size()) {
            m_tok = t;
            return;
        }
        QChar c = m_s[m_pos];
        if (c == u'<' && operandExpected && angleReference(t)) {
            m_tok = t;
            return;
        }
        if (c.isDigit() || (c == u'.' && m_pos + 1 < m_s.size() && m_s[m_pos + 1].isDigit())) {
            qsizetype start = m_pos;
            while (m_pos < m_s.size() && (m_s[m_pos].isDigit() || m_s[m_pos] == u'.'))
                ++m_pos;
            t.type = Token::Type::Number;
            t.text = m_s.mid(start, m_pos - start);
            bool ok = false;
            t.number = t.text.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("\"%1\" is no number").arg(t.text));
        } else if (c == u'\'') {
            // A quote inside the text is doubled: 'it''s' gives it's. Reaching the end of the
            // input before the closing quote fails.
            ++m_pos;
            while (true) {
                if (m_pos >= m_s.size())
                    fail(QStringLiteral("a text in quotes is not closed"));
                if (m_s[m_pos] == u'\'') {
                    if (m_pos + 1 < m_s.size() && m_s[m_pos + 1] == u'\'') {
                        t.text += u'\'';
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                t.text += m_s[m_pos++];
            }
            t.type = Token::Type::String;
        } else if (isIdentStart(c)) {
            qsizetype start = m_pos;
            while (m_pos < m_s.size() && isIdentChar(m_s[m_pos]))
                ++m_pos;
            // A trailing "#" belongs to the identifier.
            if (m_pos < m_s.size() && m_s[m_pos] == u'#')
                ++m_pos;
            t.text = m_s.mid(start, m_pos - start);
            t.type = Token::Type::Ident;
            // name."field" makes a Field token. The field name may contain any character except a
            // double quote.
            if (m_pos + 1 < m_s.size() && m_s[m_pos] == u'.' && m_s[m_pos + 1] == u'"') {
                qsizetype end = m_s.indexOf(u'"', m_pos + 2);
                if (end < 0)
                    fail(QStringLiteral("a field name is not closed"));
                t.type = Token::Type::Field;
                t.field = m_s.mid(m_pos + 2, end - m_pos - 2);
                m_pos = end + 1;
            }
        } else if (c == u'(') {
            t.type = Token::Type::LParen;
            t.text = c;
            ++m_pos;
        } else if (c == u')') {
            t.type = Token::Type::RParen;
            t.text = c;
            ++m_pos;
        } else if (c == u',') {
            t.type = Token::Type::Comma;
            t.text = c;
            ++m_pos;
        } else {
            // Two-character operators come first, so "<=" is not read as "<" followed by "=". Any
            // other character, for example ";", fails.
            static const QStringList ops = { QStringLiteral("<>"), QStringLiteral("<="),
                QStringLiteral(">="), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("="),
                QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("*"),
                QStringLiteral("/") };
            for (const QString& op : ops) {
                if (QStringView(m_s).mid(m_pos).startsWith(op)) {
                    t.type = Token::Type::Op;
                    t.text = op;
                    m_pos += op.size();
                    break;
                }
            }
            if (t.type != Token::Type::Op)
                fail(QStringLiteral("unexpected \"%1\"").arg(c));
        }
        m_tok = t;
    }

    // Keywords are identifiers compared without case, so AND, And and and are all the same word.
    bool isWord(const char16_t* w) const
    {
        return m_tok.type == Token::Type::Ident && m_tok.text.compare(w, Qt::CaseInsensitive) == 0;
    }

    // A node's depth is one more than its deepest argument, and constants and fields built
    // elsewhere stay at depth 1. "1+1+1" builds ((1+1)+1) with depths 2 and then 3, so a chain of
    // 100 additions reaches 101 and is refused.
    NodePtr make(Node::Kind kind, QString name, QVector<NodePtr> args) const
    {
        auto n = std::make_shared<Node>();
        n->kind = kind;
        n->name = std::move(name);
        for (const NodePtr& a : args)
            n->depth = std::max(n->depth, a->depth + 1);
        // Long chains such as 1+1+1... make deep trees without any bracket.
        if (n->depth > MaxNesting)
            tooDeep();
        n->args = std::move(args);
        return n;
    }

    // or binds weakest and groups from the left: "a or b or c" is (a or b) or c.
    NodePtr orExpr()
    {
        NodePtr l = andExpr();
        while (isWord(u"or")) {
            advance();
            l = make(Node::Kind::Binary, QStringLiteral("or"), { l, andExpr() });
        }
        return l;
    }

    NodePtr andExpr()
    {
        NodePtr l = comparison();
        while (isWord(u"and")) {
            advance();
            l = make(Node::Kind::Binary, QStringLiteral("and"), { l, comparison() });
        }
        return l;
    }

    // At most one comparison is parsed here; a second comparison operator is left for parseAll to
    // reject. Comparison binds weaker than plus and minus, so "a+1 > b" compares the sum.
    NodePtr comparison()
    {
        NodePtr l = additive();
        static const QStringList cmp = { QStringLiteral("="), QStringLiteral("<>"),
            QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("<="), QStringLiteral(">=") };
        if (m_tok.type == Token::Type::Op && cmp.contains(m_tok.text)) {
            QString op = m_tok.text;
            advance();
            l = make(Node::Kind::Binary, op, { l, additive() });
        }
        return l;
    }

    NodePtr additive()
    {
        NodePtr l = term();
        // Groups from the left: "8-2-1" is (8-2)-1, which is 5.
        while (m_tok.type == Token::Type::Op && (m_tok.text == u"+" || m_tok.text == u"-")) {
            QString op = m_tok.text;
            advance();
            l = make(Node::Kind::Binary, op, { l, term() });
        }
        return l;
    }

    NodePtr term()
    {
        NodePtr l = unary();
        // Groups from the left as well: "8/2/2" is (8/2)/2, which is 2.
        while (m_tok.type == Token::Type::Op && (m_tok.text == u"*" || m_tok.text == u"/")) {
            QString op = m_tok.text;
            advance();
            l = make(Node::Kind::Binary, op, { l, unary() });
        }
        return l;
    }

    // Every bracket, argument list and sign passes here once more.
    NodePtr unary()
    {
        // A sign or not applies to a further unary, so "--1" and "not not x" each add one level
        // per sign or word.
        Level level(*this);
        if (m_tok.type == Token::Type::Op && m_tok.text == u"-") {
            advance();
            return make(Node::Kind::Unary, QStringLiteral("-"), { unary() });
        }
        if (isWord(u"not")) {
            advance();
            return make(Node::Kind::Unary, QStringLiteral("not"), { unary() });
        }
        return primary();
    }

    NodePtr primary()
    {
        // Kept as a copy because advance overwrites m_tok.
        Token t = m_tok;
        switch (t.type) {
        case Token::Type::Number:
        case Token::Type::String: {
            advance();
            // Number and string literals become Constant nodes, the default kind, at depth 1.
            auto n = std::make_shared<Node>();
            n->constant = t.type == Token::Type::Number ? QVariant(t.number) : QVariant(t.text);
            return n;
        }
        case Token::Type::Field: {
            advance();
            auto n = std::make_shared<Node>();
            n->kind = Node::Kind::Field;
            n->name = t.text;
            n->field = t.field;
            return n;
        }
        case Token::Type::Variable:
            advance();
            // A reference in angle brackets becomes a Variable node with no arguments.
            return make(Node::Kind::Variable, t.text, {});
        case Token::Type::LParen: {
            advance();
            // Brackets return the inner node itself and add no node of their own.
            NodePtr n = orExpr();
            if (m_tok.type != Token::Type::RParen)
                fail(QStringLiteral("\")\" expected"));
            advance();
            return n;
        }
        case Token::Type::Ident: {
            advance();
            // A bare identifier such as Total is also a variable. With "(" it is a call, and "f()"
            // is a call with no arguments.
            if (m_tok.type != Token::Type::LParen)
                return make(Node::Kind::Variable, t.text, {});
            advance();
            QVector<NodePtr> args;
            if (m_tok.type != Token::Type::RParen) {
                args << orExpr();
                while (m_tok.type == Token::Type::Comma) {
                    advance();
                    args << orExpr();
                }
            }
            if (m_tok.type != Token::Type::RParen)
                fail(QStringLiteral("\")\" expected after the arguments of %1").arg(t.text));
            advance();
            return make(Node::Kind::Call, t.text, args);
        }
        case Token::Type::End:
            // fail never returns, so no case falls through.
            fail(QStringLiteral("the expression ends too early"));
        default:
            fail(QStringLiteral("unexpected \"%1\"").arg(t.text));
        }
    }

    QString m_s;
    qsizetype m_pos = 0;
    Token m_tok;
    int m_level = 0;
};

// Bool counts as a number, so "+" on true and 1 gives 2.
bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

QDateTime toDateTime(const QVariant& v)
{
    // A date alone starts at midnight. A time alone is placed on the fixed date given here, so
    // that it can be formatted as a date and time.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    if (v.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    return v.toDateTime();
}

int compare(const QVariant& a, const QVariant& b)
{
    // Null counts as a number, so an empty value equals 0. If either side is neither numeric nor
    // null, both sides are compared as text, case-sensitively, so 10 against '9' compares "10"
    // with "9" and is less.
    if ((isNumeric(a) || a.isNull()) && (isNumeric(b) || b.isNull())) {
        double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(ReportFormat::toText(a), ReportFormat::toText(b));
}

QVariant eval(const Node& n, const ExpressionContext& ctx, const QString& text);

// The argument count is checked before any argument is evaluated.
void expectArgs(const Node& n, int count, const QString& text)
{
    if (n.args.size() != count)
        throw ReportError(QStringLiteral("Expression \"%1\": %2 takes %3 arguments")
                              .arg(shown(text), n.name)
                              .arg(count));
}

QVariant call(const Node& n, const ExpressionContext& ctx, const QString& text)
{
    // Function names ignore case.
    const QString f = n.name.toLower();
    // Arguments are evaluated only when asked for, so iif evaluates just the chosen branch: iif(x
    // = 0, 0, 1/x) does not divide by zero when x is 0.
    auto arg = [&](int i) { return eval(*n.args[i], ctx, text); };
    if (f == u"iif") {
        expectArgs(n, 3, text);
        return arg(0).toBool() ? arg(1) : arg(2);
    }
    if (f == u"formatfloat") {
        expectArgs(n, 2, text);
        return ReportFormat::formatFloat(arg(0).toString(), arg(1).toDouble());
    }
    if (f == u"formatdatetime") {
        expectArgs(n, 2, text);
        return ReportFormat::formatDateTime(arg(0).toString(), toDateTime(arg(1)));
    }
    if (f == u"inttostr") {
        expectArgs(n, 1, text);
        // Rounds to the nearest whole number, so 2.5 gives "3".
        return QString::number(qRound64(arg(0).toDouble()));
    }
    if (f == u"floattostr") {
        expectArgs(n, 1, text);
        return ReportFormat::toText(arg(0).toDouble());
    }
    if (f == u"trim") {
        expectArgs(n, 1, text);
        return ReportFormat::toText(arg(0)).trimmed();
    }
    if (f == u"uppercase") {
        expectArgs(n, 1, text);
        return ReportFormat::toText(arg(0)).toUpper();
    }
    if (f == u"lowercase") {
        expectArgs(n, 1, text);
        return ReportFormat::toText(arg(0)).toLower();
    }
    throw ReportError(
        QStringLiteral("Expression \"%1\": unknown function %2").arg(shown(text), n.name));
}

QVariant eval(const Node& n, const ExpressionContext& ctx, const QString& text)
{
    switch (n.kind) {
    case Node::Kind::Constant:
        return n.constant;
    case Node::Kind::Field:
        return ctx.fieldValue(n.name, n.field);
    case Node::Kind::Variable:
        return ctx.variable(n.name);
    case Node::Kind::Call:
        return call(n, ctx, text);
    case Node::Kind::Unary: {
        QVariant v = eval(*n.args[0], ctx, text);
        if (n.name == u"not")
            return !v.toBool();
        return -v.toDouble();
    }
    case Node::Kind::Binary: {
        const QString& op = n.name;
        // C++ && and || evaluate the right side only when needed, so "x <> 0 and 1/x > 2" does not
        // divide when x is 0.
        if (op == u"and")
            return eval(*n.args[0], ctx, text).toBool() && eval(*n.args[1], ctx, text).toBool();
        if (op == u"or")
            return eval(*n.args[0], ctx, text).toBool() || eval(*n.args[1], ctx, text).toBool();
        QVariant a = eval(*n.args[0], ctx, text);
        QVariant b = eval(*n.args[1], ctx, text);
        // If both sides are numeric the result is their sum; otherwise both are joined as text, so
        // 'No. ' + 5 gives "No. 5".
        if (op == u"+") {
            if (isNumeric(a) && isNumeric(b))
                return a.toDouble() + b.toDouble();
            return ReportFormat::toText(a) + ReportFormat::toText(b);
        }
        // Minus, times and divide always convert to double, and a text that is not a number
        // converts to 0.
        if (op == u"-")
            return a.toDouble() - b.toDouble();
        if (op == u"*")
            return a.toDouble() * b.toDouble();
        if (op == u"/") {
            // A zero divisor raises an error instead of giving infinity.
            if (b.toDouble() == 0)
                throw ReportError(
                    QStringLiteral("Expression \"%1\": division by zero").arg(shown(text)));
            return a.toDouble() / b.toDouble();
        }
        // The rest are comparisons; when none of the others matches, ">=" is the only one left.
        int c = compare(a, b);
        if (op == u"=")
            return c == 0;
        if (op == u"<>")
            return c != 0;
        if (op == u"<")
            return c < 0;
        if (op == u">")
            return c > 0;
        if (op == u"<=")
            return c <= 0;
        return c >= 0;
    }
    }
    return QVariant();
}
}

Expression Expression::parse(const QString& text)
{
    Expression e;
    // The text is kept so that errors raised during evaluation can quote it.
    e.m_text = text;
    // Parse errors propagate as ReportError, and no partial Expression is returned.
    e.m_root = Parser(text).parseAll();
    return e;
}

QVariant Expression::evaluate(const ExpressionContext& context) const
{
    return eval(*m_root, context, m_text);
}

// ---------------------------------------------------------------- memo text

MemoText::MemoText(const QString& text)
{
    QString literal;
    // Characters outside brackets collect in literal. "Sum: [a+b] mm" gives the parts "Sum: ", the
    // expression a+b, and " mm".
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] != u'[') {
            literal += text[i++];
            continue;
        }
        // The closing bracket, skipping quoted texts and nested brackets.
        int depth = 0;
        QChar quote;
        qsizetype j = i;
        // Quotes of either kind hide brackets until the same quote closes them, so in "[iif(x,
        // ']', '')]" the quoted "]" does not end the expression.
        for (; j < text.size(); ++j) {
            QChar c = text[j];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'\'' || c == u'"') {
                quote = c;
            } else if (c == u'[') {
                ++depth;
            } else if (c == u']' && --depth == 0) {
                break;
            }
        }
        // A "[" without its "]" fails for the whole text.
        if (j >= text.size())
            throw ReportError(QStringLiteral("Text \"%1\": \"[\" is not closed").arg(shown(text)));
        if (!literal.isEmpty())
            m_parts.append({ literal, nullptr });
        literal.clear();
        // The contents between the outer brackets are parsed as one expression. An empty "[]"
        // reaches the parser and fails as ending too early.
        m_parts.append({ QString(),
            std::make_shared<Expression>(Expression::parse(text.mid(i + 1, j - i - 1))) });
        i = j + 1;
    }
    if (!literal.isEmpty())
        m_parts.append({ literal, nullptr });
}

QString MemoText::evaluate(const ExpressionContext& context, const QString& displayFormat) const
{
    QString out;
    for (const Part& p : m_parts) {
        if (!p.expression) {
            out += p.literal;
            continue;
        }
        QVariant v = p.expression->evaluate(context);
        // displayFormat applies to every expression part. The "datetime:" and "number:" prefixes,
        // 9 and 7 characters long, are cut off and the rest is the pattern, so "number:0.00"
        // formats a number with "0.00". A value of another type falls back to plain text.
        if (displayFormat.startsWith(u"datetime:")
            && (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate
                || v.typeId() == QMetaType::QTime))
            out += ReportFormat::formatDateTime(displayFormat.mid(9), toDateTime(v));
        else if (displayFormat.startsWith(u"number:") && isNumeric(v))
            out += ReportFormat::formatFloat(displayFormat.mid(7), v.toDouble());
        else
            out += ReportFormat::toText(v);
    }
    return out;
}
