/*
 * Checks TProgresForm, a frameless, stay-on-top window used while an import runs. Four status
 * labels share one centred rect, and the test shows one at a time with setState next to a 0–100
 * progress bar. Unlike the modal dialogs it is shown with show, which returns at once and leaves
 * the main window usable. It keeps whichever label and bar value were set across hide and show.
 */
#include "DialogTestSupport.h"

#include "dialogs/DialogLook.h"
#include "dialogs/UnProgres.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>

using namespace DialogTest;

class TestProgresForm : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        mainWindow = std::make_unique<QWidget>();
        placeMainWindow(*mainWindow);
        form = new TProgresForm(mainWindow.get());
    }
    void cleanup() { mainWindow.reset(); }

    void layoutAsDesigned()
    {
        QCOMPARE(form->objectName(), QStringLiteral("ProgresForm"));
        QVERIFY(form->isWindow());
        QCOMPARE(form->size(), QSize(413, 108));
        QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
        const QList<QPair<QLabel*, QString>> labels {
            { form->LabSearch, QStringLiteral("Searching") },
            { form->LabNodevice, QStringLiteral("Device not connected") },
            { form->LabImport, QStringLiteral("Importing data") },
            { form->LabError, QStringLiteral("Import error") },
        };
        for (const auto& [label, text] : labels) {
            // The member pointer and the child found by object name must be the same widget.
            QCOMPARE(form->findChild<QLabel*>(label->objectName()), label);
            QCOMPARE(label->text(), text);
            // All four labels share one rect, so only one may be visible at a time or they would
            // overlap.
            QCOMPARE(label->geometry(), QRect(8, 24, 397, 23));
            QCOMPARE(label->alignment(), Qt::AlignCenter);
        }
        QCOMPARE(form->LabSearch->objectName(), QStringLiteral("LabSearch"));
        QCOMPARE(form->LabNodevice->objectName(), QStringLiteral("LabNodevice"));
        QCOMPARE(form->LabImport->objectName(), QStringLiteral("LabImport"));
        QCOMPARE(form->LabError->objectName(), QStringLiteral("LabError"));
        QCOMPARE(form->ProgressBar1->objectName(), QStringLiteral("ProgressBar1"));
        QCOMPARE(form->ProgressBar1->geometry(), QRect(40, 66, 333, 31));
        QCOMPARE(form->ProgressBar1->minimum(), 0);
        QCOMPARE(form->ProgressBar1->maximum(), 100);
    }

    // The import's way of using it: show without blocking, change, pump, hide.
    void showsWithoutBlockingCentredOnTheMainWindow()
    {
        setState(form->LabSearch, 0);
        form->show();
        QVERIFY(form->isVisible());
        QVERIFY(!form->isModal());
        QCOMPARE(centreOf(form->frameGeometry()), centreOf(mainWindow->frameGeometry()));
        // The main window still takes input while the progress window is up.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        setState(form->LabImport, 60);
        // Processes pending events so the grab below reflects the new label and the bar at 60.
        QCoreApplication::processEvents();
        const QImage image = shot(*form, QStringLiteral("ProgresForm"));
        // The corners show the maroon outline, and (4,10) the light-blue face.
        QCOMPARE(pixel(image, 0, 0), QColor(128, 0, 0));
        QCOMPARE(pixel(image, 412, 107), QColor(128, 0, 0));
        QCOMPARE(pixel(image, 4, 10), QColor(204, 231, 248));
        form->hide();
        QVERIFY(!form->isVisible());
    }

    void showingTwiceKeepsLabelsAndBar()
    {
        setState(form->LabNodevice, 37);
        form->show();
        form->hide();
        form->show();
        QVERIFY(!form->LabSearch->isVisible());
        QVERIFY(form->LabNodevice->isVisible());
        QVERIFY(!form->LabImport->isVisible());
        QVERIFY(!form->LabError->isVisible());
        QCOMPARE(form->ProgressBar1->value(), 37);
        // Calling show on an already visible window changes nothing either.
        form->show();
        QVERIFY(form->LabNodevice->isVisible());
        QCOMPARE(form->ProgressBar1->value(), 37);
        form->hide();
    }

private:
    // Makes exactly the given label visible, hides the other three and sets the bar, as the import
    // would.
    void setState(QLabel* visible, int position)
    {
        for (QLabel* label :
            { form->LabSearch, form->LabNodevice, form->LabImport, form->LabError })
            label->setVisible(label == visible);
        form->ProgressBar1->setValue(position);
    }

    std::unique_ptr<QWidget> mainWindow;
    TProgresForm* form = nullptr;
};

QTEST_MAIN(TestProgresForm)
#include "tst_progresform.moc"
