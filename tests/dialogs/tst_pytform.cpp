/*
 * Checks TPytForm, a confirmation dialog whose NumerKomunikatu selects the question for its next
 * showing. A value of 1 shows Label1, 2 shows Label2, and any other value neither, while the OK
 * and Cancel buttons always show. It returns mrOk or mrCancel through exec and starts with focus
 * on OK although Cancel is the default button. Tests queue their clicks or keys through whenShown
 * before the blocking exec.
 */
#include "DialogTestSupport.h"

#include "dialogs/DialogLook.h"
#include "dialogs/ModalResult.h"
#include "dialogs/UnPytanie.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace DialogTest;

class TestPytForm : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        mainWindow = std::make_unique<QWidget>();
        placeMainWindow(*mainWindow);
        form = new TPytForm(mainWindow.get());
    }
    void cleanup() { mainWindow.reset(); }

    void layoutAsDesigned()
    {
        QCOMPARE(form->objectName(), QStringLiteral("PytForm"));
        QCOMPARE(form->size(), QSize(376, 132));
        QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
        // No question is selected after construction.
        QCOMPARE(form->NumerKomunikatu, 0);
        for (QLabel* label : { form->Label1, form->Label2 }) {
            // Both labels share one rect; only the selected one should be visible.
            QCOMPARE(label->geometry(), QRect(20, 16, 336, 46));
            QVERIFY(label->alignment() & Qt::AlignHCenter);
        }
        QCOMPARE(form->Label1->objectName(), QStringLiteral("Label1"));
        QCOMPARE(form->Label2->objectName(), QStringLiteral("Label2"));
        QCOMPARE(form->Label1->text(), QStringLiteral("Deleting records.\nAre you sure?"));
        QCOMPARE(form->Label2->text(),
            QStringLiteral("Deleting an object and its records.\nAre you sure?"));
        QCOMPARE(form->BitBtn1->objectName(), QStringLiteral("BitBtn1"));
        QCOMPARE(form->BitBtn2->objectName(), QStringLiteral("BitBtn2"));
        QCOMPARE(form->BitBtn1->geometry(), QRect(20, 76, 160, 40));
        QCOMPARE(form->BitBtn2->geometry(), QRect(196, 76, 160, 40));
        QCOMPARE(form->BitBtn1->text(), QStringLiteral("OK"));
        QCOMPARE(form->BitBtn2->text(), QStringLiteral("Cancel"));
        QVERIFY(form->BitBtn2->isDefault());
        // Tab from OK reaches Cancel, which the tabEnter row relies on.
        QCOMPARE(form->BitBtn1->nextInFocusChain(), form->BitBtn2);
    }

    void question_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("records");
        QTest::addColumn<bool>("object");
        QTest::newRow("1 records") << 1 << true << false;
        QTest::newRow("2 object") << 2 << false << true;
        QTest::newRow("0 none") << 0 << false << false;
        QTest::newRow("3 none") << 3 << false << false;
        QTest::newRow("-1 none") << -1 << false << false;
    }

    void question()
    {
        QFETCH(int, number);
        QFETCH(bool, records);
        QFETCH(bool, object);
        // A question left over from the last showing must not survive.
        form->NumerKomunikatu = number == 1 ? 2 : 1;
        whenShown(form, [&] { QTest::mouseClick(form->BitBtn2, Qt::LeftButton); });
        form->exec();

        form->NumerKomunikatu = number;
        // The flags start at the opposite of the expected values, so a callback that never ran
        // fails the comparisons.
        bool label1 = !records, label2 = !object, buttons = false;
        whenShown(form, [&] {
            label1 = form->Label1->isVisible();
            label2 = form->Label2->isVisible();
            buttons = form->BitBtn1->isVisible() && form->BitBtn2->isVisible();
            shot(*form, QStringLiteral("PytForm-%1").arg(number));
            QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        });
        form->exec();
        QCOMPARE(label1, records);
        QCOMPARE(label2, object);
        QVERIFY(buttons);
        // Showing leaves NumerKomunikatu as it was set, even for values that pick no label.
        QCOMPARE(form->NumerKomunikatu, number);
    }

    void result_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("expected");
        QTest::newRow("click OK") << "clickOk" << int(mrOk);
        QTest::newRow("click Cancel") << "clickCancel" << int(mrCancel);
        QTest::newRow("Enter on OK, which has the focus") << "enter" << int(mrOk);
        QTest::newRow("Escape") << "escape" << int(mrCancel);
        QTest::newRow("Tab to Cancel, Enter") << "tabEnter" << int(mrCancel);
    }

    void result()
    {
        QFETCH(QString, how);
        QFETCH(int, expected);
        form->NumerKomunikatu = 1;
        bool centred = false;
        QWidget* firstFocus = nullptr;
        whenShown(form, [&] {
            centred = centreOf(form->frameGeometry()) == centreOf(mainWindow->frameGeometry());
            firstFocus = form->focusWidget();
            if (how == QLatin1String("clickOk"))
                QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
            else if (how == QLatin1String("clickCancel"))
                QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
            else if (how == QLatin1String("enter"))
                QTest::keyClick(form->focusWidget(), Qt::Key_Return);
            else if (how == QLatin1String("escape"))
                QTest::keyClick(form->focusWidget(), Qt::Key_Escape);
            else if (how == QLatin1String("tabEnter")) {
                // Tab moves the focus to Cancel, and the following Return goes to the newly
                // focused widget.
                QTest::keyClick(form->focusWidget(), Qt::Key_Tab);
                QTest::keyClick(form->focusWidget(), Qt::Key_Return);
            }
        });
        QCOMPARE(form->exec(), expected);
        QVERIFY(centred);
        // Focus starts on OK, so in the enter row Return gives mrOk even though BitBtn2 is the
        // default button.
        QCOMPARE(firstFocus, form->BitBtn1);
    }

private:
    std::unique_ptr<QWidget> mainWindow;
    TPytForm* form = nullptr;
};

QTEST_MAIN(TestPytForm)
#include "tst_pytform.moc"
