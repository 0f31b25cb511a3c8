#pragma once

#include <QString>
#include <QStringList>

// A database script as the isql tool reads it: statements ended by the current terminator
// (";" until SET TERM changes it), comments and quoted texts kept whole. The same files build the
// empty database and upgrade an older one, so both roads run the same statements.
struct SqlScript {
    // The statements in order, each without its terminator; "COMMIT" ends a transaction. SET
    // directives of the tool (TERM, SQL DIALECT, AUTODDL, NAMES) are consumed here.
    static QStringList statements(const QString& text);
    static bool isCommit(const QString& statement);
};
