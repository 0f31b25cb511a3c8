// The program entry: the seven windows, then the message loop.
#include "shell/THULData.h"
#include "shell/ThulApplication.h"

int main(int argc, char** argv)
{
    ThulApplication app(argc, argv);
    THULData windows;
    // A built-in logger stands in for a real one, to try the application without hardware.
    if (QCoreApplication::arguments().contains(QStringLiteral("--simulate")))
        windows.MainUniTHULForm.useSimulatedLogger();
    windows.MainUniTHULForm.show();
    return app.exec();
}
