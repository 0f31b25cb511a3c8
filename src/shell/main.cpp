// THULData: the program entry.
#include "shell/MainUniTHUL.h"
#include "shell/ThulApplication.h"

int main(int argc, char** argv)
{
    ThulApplication app(argc, argv);
    TMainUniTHULForm MainUniTHULForm;
    MainUniTHULForm.show();
    return app.exec();
}
