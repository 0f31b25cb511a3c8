// The program entry: the seven windows, then the message loop.
#include "shell/THULData.h"
#include "shell/ThulApplication.h"

int main(int argc, char** argv)
{
    ThulApplication app(argc, argv);
    THULData windows;
    windows.MainUniTHULForm.show();
    return app.exec();
}
