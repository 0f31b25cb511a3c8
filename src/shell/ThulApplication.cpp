#include "shell/ThulApplication.h"

#include "common/ThulError.h"
#include "common/Version.h"
#include "shell/ErrorBox.h"
#include "shell/MainUniTHUL.h"

ThulApplication::ThulApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("thul"));
    // The desktop adds the display name to a window title that does not already end with it;
    // naming the application as the main window's caption keeps that caption whole.
    setApplicationDisplayName(TMainUniTHULForm::Caption);
    setApplicationVersion(QLatin1String(ThulVersion));
}

bool ThulApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const ThulError& e) {
        showErrorBox(activeWindow(), e.message());
    } catch (const std::exception& e) {
        showErrorBox(activeWindow(), QString::fromLocal8Bit(e.what()));
    }
    return false;
}
