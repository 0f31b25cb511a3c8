#include "shell/ThulApplication.h"

#include "common/ThulError.h"
#include "shell/ErrorBox.h"

ThulApplication::ThulApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("thul"));
    setApplicationDisplayName(QStringLiteral("MERVOWSKI S. A."));
    setApplicationVersion(QStringLiteral("1.05"));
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
