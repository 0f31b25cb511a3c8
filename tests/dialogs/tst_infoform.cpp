/*
 * Checks the TInfoForm message dialog: its fixed layout and font, and a maroon outline around a
 * light-blue face. It also checks DlgShow, which puts the message in Label2, shows the dialog
 * modally, centred on the main window with OK focused, and returns once the message is
 * acknowledged. Since DlgShow blocks, each test queues its observations and the closing click or
 * key through whenShown before calling it. Every way out ends with mrOk, and one form serves
 * consecutive messages.
 */
#include "DialogTestSupport.h"

#include "dialogs/DialogLook.h"
#include "dialogs/ModalResult.h"
#include "dialogs/UnInfo.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace DialogTest;

class TestInfoForm : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        mainWindow = std::make_unique<QWidget>();
        placeMainWindow(*mainWindow);
        form = new TInfoForm(mainWindow.get());
    }
    void cleanup() { mainWindow.reset(); }

    // Pins the designed geometry: a 341×172 frameless window and Label2 empty until a message
    // arrives. It also fixes an OK button with an icon and Shape1 covering the whole window.
    void layoutAsDesigned()
    {
        QCOMPARE(form->objectName(), QStringLiteral("InfoForm"));
        QCOMPARE(form->size(), QSize(341, 172));
        QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(form->Label2->objectName(), QStringLiteral("Label2"));
        QCOMPARE(form->Label2->geometry(), QRect(23, 8, 298, 105));
        // Without word wrap, a message breaks into lines only where it has newlines.
        QVERIFY(!form->Label2->wordWrap());
        QVERIFY(form->Label2->text().isEmpty());
        QCOMPARE(form->BitBtn1->objectName(), QStringLiteral("BitBtn1"));
        QCOMPARE(form->BitBtn1->geometry(), QRect(88, 119, 160, 40));
        QCOMPARE(form->BitBtn1->text(), QStringLiteral("OK"));
        QVERIFY(!form->BitBtn1->icon().isNull());
        QCOMPARE(form->font().pixelSize(), 19);
        QVERIFY(form->font().families().startsWith(QStringLiteral("Tahoma")));
        QCOMPARE(form->findChild<QWidget*>(QStringLiteral("Shape1")), form->Shape1);
        QCOMPARE(form->Shape1->geometry(), QRect(0, 0, 341, 172));
    }

    // Corners and edge midpoints must show the maroon outline, and (5,5) the inside colour.
    void looksFramedAndLightBlue()
    {
        const QImage image = shot(*form, QStringLiteral("InfoForm"));
        const QColor maroon(128, 0, 0);
        QCOMPARE(pixel(image, 0, 0), maroon);
        QCOMPARE(pixel(image, 1, 86), maroon);
        QCOMPARE(pixel(image, 340, 171), maroon);
        QCOMPARE(pixel(image, 339, 86), maroon);
        QCOMPARE(pixel(image, 5, 5), QColor(204, 231, 248));
    }

    void DlgShow_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("records read") << QStringLiteral("Records read: 1234");
        QTest::newRow("two lines") << QStringLiteral("No spreadsheet program.\nInstall one.");
        // An empty message must still show and close normally.
        QTest::newRow("empty") << QString();
    }

    void DlgShow()
    {
        QFETCH(QString, message);
        bool sawMessage = false;
        bool okHadFocus = false;
        bool centred = false;
        whenShown(form, [&] {
            // All three flags start false, so a callback that never ran fails the checks below.
            sawMessage = form->Label2->text() == message && form->Label2->isVisible();
            okHadFocus = form->focusWidget() == form->BitBtn1 && form->BitBtn1->isVisible();
            centred = centreOf(form->frameGeometry()) == centreOf(mainWindow->frameGeometry());
            shot(*form, QStringLiteral("InfoForm-") + QString::fromLatin1(QTest::currentDataTag()));
            QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        });
        form->DlgShow(message);
        QVERIFY(sawMessage);
        QVERIFY(okHadFocus);
        QVERIFY(centred);
        // After DlgShow returns, the dialog is hidden and its result is mrOk.
        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(mrOk));
    }

    void keysAcknowledge_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    // The message can only be acknowledged; no key leaves the dialog open or reports "Cancel".
    void keysAcknowledge()
    {
        QFETCH(int, key);
        whenShown(form, [&] { QTest::keyClick(form->focusWidget(), Qt::Key(key)); });
        form->DlgShow(QStringLiteral("Import error"));
        QCOMPARE(form->result(), int(mrOk));
    }

    // A second DlgShow replaces the previous text instead of keeping it.
    void reusedForTheNextMessage()
    {
        whenShown(form, [&] { QTest::mouseClick(form->BitBtn1, Qt::LeftButton); });
        form->DlgShow(QStringLiteral("first"));
        QString seen;
        whenShown(form, [&] {
            seen = form->Label2->text();
            QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        });
        form->DlgShow(QStringLiteral("second"));
        QCOMPARE(seen, QStringLiteral("second"));
    }

private:
    std::unique_ptr<QWidget> mainWindow;
    TInfoForm* form = nullptr;
};

QTEST_MAIN(TestInfoForm)
#include "tst_infoform.moc"
