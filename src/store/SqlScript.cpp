/*
 * Splits a Firebird script into statements that can be sent one by one. A single pass over the
 * text keeps quoted strings and names whole, drops comments between statements but keeps those
 * inside one, and cuts at the terminator in force. SET TERM changes that terminator and, like the
 * other isql-only SET directives, is not returned. isCommit lets a caller treat COMMIT as a
 * transaction boundary.
 */
#include "store/SqlScript.h"

#include <QRegularExpression>

namespace {

// SET TERM is the only directive that changes how the rest is read; the others only matter to
// the isql tool.
bool isToolDirective(const QString& statement, QString* newTerminator)
{
    // Statements arrive trimmed and must be SET TERM and one token: "SET TERM ^ ;" is cut at ";"
    // into "SET TERM ^", which makes ^ the terminator, and "SET TERM ; ^" later switches back to
    // ";".
    static const QRegularExpression term(
        QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression other(
        QStringLiteral("^SET\\s+(SQL\\s+DIALECT|AUTODDL|NAMES)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = term.match(statement);
    if (m.hasMatch()) {
        *newTerminator = m.captured(1);
        return true;
    }
    // The other SET directives return true with newTerminator left empty, so they are dropped
    // without changing the terminator.
    return other.match(statement).hasMatch();
}

} // namespace

QStringList SqlScript::statements(const QString& text)
{
    QStringList result;
    QString terminator = QStringLiteral(";");
    QString current;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Ends the statement gathered so far; blank text and tool directives are not added to the
    // result.
    auto finish = [&] {
        QString statement = current.trimmed();
        current.clear();
        if (statement.isEmpty())
            return;
        QString newTerminator;
        if (isToolDirective(statement, &newTerminator)) {
            if (!newTerminator.isEmpty())
                terminator = newTerminator;
            return;
        }
        result.append(statement);
    };
    while (i < n) {
        const QChar c = text.at(i);
        // 'it''s' stays one token: the doubled quote is stepped over and scanning ends at the lone
        // closing quote. An unclosed quote runs to the end of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text or name: doubled quotes stay inside.
            qsizetype end = i + 1;
            while (end < n) {
                if (text.at(end) == c) {
                    if (end + 1 < n && text.at(end + 1) == c) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            current += text.mid(i, end + 1 - i);
            i = end + 1;
        } else if (text.mid(i, 2) == QLatin1String("/*")) {
            qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed block comment runs to the end of the text.
            end = end < 0 ? n : end + 2;
            // A comment inside a procedure body stays; around statements it is dropped.
            if (!current.trimmed().isEmpty())
                current += text.mid(i, end - i);
            i = end;
        } else if (text.mid(i, 2) == QLatin1String("--")) {
            // The newline is not consumed, so it is added next as ordinary text.
            qsizetype end = text.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? n : end;
            if (!current.trimmed().isEmpty())
                current += text.mid(i, end - i);
            i = end;
        } else if (text.mid(i, terminator.size()) == terminator) {
            i += terminator.size();
            finish();
        } else {
            current += c;
            ++i;
        }
    }
    // Text after the last terminator still becomes a statement.
    finish();
    return result;
}

bool SqlScript::isCommit(const QString& statement)
{
    // Matches COMMIT or COMMIT WORK alone, in any case; COMMIT RETAIN does not match.
    static const QRegularExpression commit(
        QStringLiteral("^COMMIT(\\s+WORK)?$"), QRegularExpression::CaseInsensitiveOption);
    return commit.match(statement.trimmed()).hasMatch();
}
