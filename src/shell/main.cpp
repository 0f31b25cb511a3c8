// The program entry: the seven windows, then the message loop.
#include "shell/THULData.h"
#include "shell/TerminationSignals.h"
#include "shell/ThulApplication.h"
#include "store/DatabaseHome.h"

#include <QCommandLineParser>
#include <QSocketNotifier>

int main(int argc, char** argv)
{
    ThulApplication app(argc, argv);
    TerminationSignals::install();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Downloads, shows, reports and exports the measurements of THUL "
                       "temperature loggers.\n\n")
        + DatabaseHome::description());
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({ QStringLiteral("database"),
        QStringLiteral("Work on this database file, or on host[/port]:path on a Firebird server."),
        QStringLiteral("file") });
    // A built-in logger stands in for a real one, to try the application without hardware.
    parser.addOption({ QStringLiteral("simulate"),
        QStringLiteral("Read the built-in simulated logger instead of a real one.") });
    parser.process(app);

    THULData windows;
    windows.MainUniTHULForm.setDatabaseFile(parser.value(QStringLiteral("database")));
    if (parser.isSet(QStringLiteral("simulate")))
        windows.MainUniTHULForm.useSimulatedLogger();
    // A termination signal ends the program as the end of the session would: cleanly, exit 0.
    // One that came while the windows were built is waiting in the descriptor.
    QSocketNotifier notifier(TerminationSignals::notifyDescriptor(), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&windows] {
        TerminationSignals::drain();
        windows.MainUniTHULForm.quitWhenIdle();
    });
    windows.MainUniTHULForm.show();
    return app.exec();
}
