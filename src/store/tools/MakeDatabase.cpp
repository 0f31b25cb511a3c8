// Build tool: fills a new, empty database file (made by isql's CREATE DATABASE) with every schema
// step and the procedures, through the same code that upgrades a user's older database.
#include "store/Database.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "usage: thul_makedb EMPTY_DATABASE_FILE\n";
        return 64;
    }
    try {
        Database db(QStringLiteral("makedb"));
        db.setDatabaseName(args.at(1));
        db.open();
        if (Schema::version(db) != 0)
            throw DatabaseError(QStringLiteral("%1 is not an empty database.").arg(args.at(1)));
        Schema::apply(db, 0);
        db.close();
    } catch (const ThulError& e) {
        err << e.message() << '\n';
        return 1;
    }
    return 0;
}
