// Limits in the main window, through the real widgets offscreen: "Limits…" on the object list's
// context menu stores what the dialog takes, and the result list draws the temperatures outside
// them in the warning colour, in either scale.
#include "dialogs/ULimits.h"
#include "shell/ErrorBox.h"
#include "shell/THULData.h"
#include "store/MeasurementStore.h"
#include "store/ObjectLimits.h"
#include "support/PeerQuery.h"
#include "support/TestDatabase.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

class TstLimitsWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_file;
    std::unique_ptr<THULData> m_app;
    QStringList m_errors;

    // Shortcut to the main window of the current application instance.
    TMainUniTHULForm& w() { return m_app->MainUniTHULForm; }

    // Red pixels of the warning colour in a cell of the result list.
    int warningPixels(int row)
    {
        QTableView* grid = w().JvDBUGTemp_details;
        grid->clearSelection();
        QRect cell = grid->visualRect(grid->model()->index(row, 2));
        QImage image = grid->viewport()->grab(cell).toImage();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                QColor c = image.pixelColor(x, y);
                red += c.red() > 150 && c.green() < 90 && c.blue() < 90;
            }
        return red;
    }

private slots:
    void initTestCase()
    {
        setErrorPresenter([this](QWidget*, const QString& m) { m_errors << m; });
    }

    // One object (IDOB 1) with four readings a minute apart, two of them outside 2…8 °C. The
    // window opens only after the rows exist, so the lists load them.
    void init()
    {
        m_errors.clear();
        m_file = std::make_unique<TestDatabase>();
        QVERIFY(m_file->isValid());
        Database db(QStringLiteral("fill"));
        db.setDatabaseName(m_file->path());
        db.open();
        db.exec(QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV, "
                               "NAZWA_LONG, REZI2) values (1, 14, 1, 'Probe 1', 'Fridge', 0)"));
        const QList<double> temperatures { 5.0, 9.5, 1.0, 8.0 };
        for (int i = 0; i < temperatures.size(); ++i)
            db.exec(QStringLiteral("insert into WYNIKI (IDOB, DATACZAS, DANE2, REZI1) values "
                                   "(1, dateadd(? minute to timestamp '2024-05-01 10:00'), ?, 0)"),
                { i, temperatures[i] });
        m_app = std::make_unique<THULData>(
            m_file->folder(), m_file->folder() + QStringLiteral("/Mervo.cfp"));
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        QTRY_VERIFY(w().databaseReady());
    }

    void cleanup()
    {
        m_app.reset();
        m_file.reset();
    }

    void dialogStoresAndListShows_data()
    {
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        // 35.6 °F and 46.4 °F are 2 °C and 8 °C ((35.6 − 32)·5/9 = 2), so both rows must store the
        // same Celsius limits.
        QTest::newRow("celsius") << 0 << "2"
                                 << "8";
        QTest::newRow("fahrenheit") << 1 << "35.6"
                                    << "46.4";
    }

    void dialogStoresAndListShows()
    {
        QFETCH(int, scale);
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        // The scale is set before the dialog opens, so the dialog's entries are read in that
        // scale.
        w().setRGjednostkaTIndex(scale);
        QVERIFY(w().PopABobjectT->actions().contains(w().actLimits));
        QCOMPARE(w().JvDBUGTemp_details->model()->rowCount(), 4);
        for (int row = 0; row < 4; ++row)
            QCOMPARE(warningPixels(row), 0);

        TFormLimits* dialog = w().FormLimits;
        // The dialog runs modally inside trigger, so this single shot fills it in from within its
        // own loop.
        QTimer::singleShot(0, dialog, [&] {
            QTRY_VERIFY(dialog->isVisible());
            QCOMPARE(dialog->LabObject->text(), QStringLiteral("Probe 1 – Fridge"));
            dialog->EditLower->setText(lower);
            dialog->EditUpper->setText(upper);
            QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        });
        w().actLimits->trigger();
        QVERIFY(m_errors.isEmpty());
        // The limits are read back from the database; they are in Celsius whichever scale was
        // used.
        TemperatureLimits stored = ObjectLimits::read(w().store().FDConnection1, 1);
        QVERIFY(stored.lower && std::abs(*stored.lower - 2.0) < 1e-9);
        QVERIFY(stored.upper && std::abs(*stored.upper - 8.0) < 1e-9);

        // 5.0 and 8.0 (on the limit) are inside, 9.5 and 1.0 outside.
        QCOMPARE(warningPixels(0), 0);
        QVERIFY(warningPixels(1) > 10);
        QVERIFY(warningPixels(2) > 10);
        QCOMPARE(warningPixels(3), 0);

        // Cancel changes nothing.
        QTimer::singleShot(0, dialog, [&] {
            QTRY_VERIFY(dialog->isVisible());
            dialog->EditLower->clear();
            QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton);
        });
        w().actLimits->trigger();
        // Cancel must leave the stored limits exactly as they were, although the lower entry was
        // cleared.
        QCOMPARE(ObjectLimits::read(w().store().FDConnection1, 1), stored);
    }
};

QTEST_MAIN(TstLimitsWindow)
#include "tst_limitswindow.moc"
