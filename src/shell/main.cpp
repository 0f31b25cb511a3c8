// The program entry: the seven windows, then the message loop.
#include "shell/THULData.h"
#include "shell/ThulApplication.h"
#include "store/DatabaseHome.h"

#include <QCommandLineParser>

int main(int argc, char** argv)
{
    ThulApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Downloads, shows, reports and exports the measurements of THUL "
                       "temperature loggers.\n\n")
        + DatabaseHome::description());
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({ QStringLiteral("database"), QStringLiteral("Work on this database file, or on host[/port]:path on a Firebird server."),
        QStringLiteral("file") });
    // A built-in logger stands in for a real one, to try the application without hardware.
    parser.addOption({ QStringLiteral("simulate"),
        QStringLiteral("Read the built-in simulated logger instead of a real one.") });
    parser.process(app);

    THULData windows;
    windows.MainUniTHULForm.setDatabaseFile(parser.value(QStringLiteral("database")));
    if (parser.isSet(QStringLiteral("simulate")))
        windows.MainUniTHULForm.useSimulatedLogger();
    windows.MainUniTHULForm.show();
    return app.exec();
}
