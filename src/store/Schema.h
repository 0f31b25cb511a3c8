#pragma once

#include <QList>
#include <QString>

class Database;

// The database's tables and procedures by version. Version n is what steps 1..n make of an empty
// file; the procedures are laid over the last step. The steps and the procedures are built into
// the program (resources/database/), so a program always carries the steps to its own version.
class Schema {
public:
    struct Step {
        int version = 0;
        QString name;
        QString sql;
    };

    // Steps in version order, without gaps, starting at 1.
    static QList<Step> steps();
    static QString procedures();
    // The version this program works with: the last step's.
    static int currentVersion();

    // Version of an open database: 0 for a file without tables, 1 for a database made before the
    // version was kept. Throws DatabaseError.
    static int version(Database& db);

    // Runs the steps after `from` and then the procedures, each step in one transaction (a
    // COMMIT in a step ends one; Firebird uses new tables and columns only once committed), and
    // writes the new version last. Throws DatabaseError naming the step that failed.
    static void apply(Database& db, int from, const QList<Step>& steps = Schema::steps(),
        const QString& procedures = Schema::procedures());

    // Opens the database for the application: a current one as it is; an older one is first
    // copied aside (backupPath) and then upgraded; when the upgrade fails the file is put back as
    // it was and the message names the copy. A newer one, or one without tables, is refused and
    // left alone. Throws DatabaseError.
    static void openForUse(Database& db, const QString& path,
        const QList<Step>& steps = Schema::steps(),
        const QString& procedures = Schema::procedures());

    // "VKDBASE.fb.bak-<version>", or with ".2", ".3" ... added when that copy exists already.
    static QString backupPath(const QString& path, int version);
};
