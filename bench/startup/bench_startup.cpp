// Start-up of the application with its seven windows and a database of realistic size: time from
// main() to the main window's first paint, and to the lists filled. Runs on the platform given
// (offscreen when none), so it can be timed under a real X server too.
#include "shell/ErrorBox.h"
#include "shell/THULData.h"
#include "store/Database.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>

namespace {
class FirstPaint : public QObject {
public:
    QElapsedTimer& clock;
    double at = -1;
    explicit FirstPaint(QElapsedTimer& c)
        : clock(c)
    {
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && at < 0)
            at = clock.nsecsElapsed() / 1e6;
        return QObject::eventFilter(o, e);
    }
};
}

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    setErrorPresenter([](QWidget*, const QString& m) { qFatal("error: %s", qPrintable(m)); });

    // Twelve objects with 20,000 results between them, as after a few imports.
    TestDatabase file;
    {
        QCoreApplication probe(argc, argv);
        Database db(QStringLiteral("fill"));
        db.setDatabaseName(file.path());
        db.open();
        QSqlDatabase c = db.connection();
        c.transaction();
        QSqlQuery q(c);
        for (int o = 1; o <= 12; ++o) {
            q.prepare(QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV, "
                                     "REZI2) values (?, 14, ?, ?, 0)"));
            q.addBindValue(o);
            q.addBindValue(o);
            q.addBindValue(QStringLiteral("Probe %1").arg(o));
            q.exec();
            for (int r = 0; r < 20000 / 12; ++r) {
                q.prepare(QStringLiteral(
                    "insert into WYNIKI (IDOB, DATACZAS, DANE2, REZI1) values (?, ?, ?, 0)"));
                q.addBindValue(o);
                q.addBindValue(QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(600LL * r));
                q.addBindValue(4.0 + r % 30 / 10.0);
                q.exec();
            }
        }
        c.commit();
    }

    clock.restart();
    QApplication app(argc, argv);
    FirstPaint paint(clock);
    THULData windows(file.folder(), file.folder() + QStringLiteral("/Mervo.cfp"));
    double created = clock.nsecsElapsed() / 1e6;
    windows.MainUniTHULForm.installEventFilter(&paint);
    windows.MainUniTHULForm.show();
    while (!windows.MainUniTHULForm.databaseReady() || paint.at < 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    double ready = clock.nsecsElapsed() / 1e6;
    printf("platform:                               %s\n",
        qPrintable(QGuiApplication::platformName()));
    printf("seven windows created:                  %.1f ms\n", created);
    printf("main window first painted:              %.1f ms\n", paint.at);
    printf("database open, lists filled:            %.1f ms\n", ready);
    return 0;
}
