#include "DialogTestSupport.h"

#include "dialogs/DialogLook.h"
#include "dialogs/ModalResult.h"
#include "dialogs/UEditMyName.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace DialogTest;

class TestFormEditName : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        mainWindow = std::make_unique<QWidget>();
        placeMainWindow(*mainWindow);
        // The form is a child of mainWindow, so cleanup's reset deletes it and every test starts
        // with a new one.
        form = new TFormEditName(mainWindow.get());
    }
    void cleanup() { mainWindow.reset(); }

    void layoutAsDesigned()
    {
        QCOMPARE(form->objectName(), QStringLiteral("FormEditName"));
        // 410 x 134 client area inside a 1-pixel border.
        QCOMPARE(form->size(), QSize(412, 136));
        QCOMPARE(form->ClientArea->geometry(), QRect(1, 1, 410, 134));
        QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(form->Label1->objectName(), QStringLiteral("Label1"));
        QCOMPARE(form->Label1->pos(), QPoint(135, 8));
        QCOMPARE(form->Label1->text(), QStringLiteral("Enter new name:"));
        // The label is sized exactly to its text rather than to a fixed width.
        QCOMPARE(form->Label1->size(), form->Label1->sizeHint());
        QCOMPARE(form->Edit1->objectName(), QStringLiteral("Edit1"));
        QCOMPARE(form->Edit1->geometry(), QRect(24, 40, 361, 31));
        QCOMPARE(form->BitBtn1->geometry(), QRect(24, 81, 161, 40));
        QCOMPARE(form->BitBtn2->geometry(), QRect(224, 81, 161, 40));
        QCOMPARE(form->BitBtn1->text(), QStringLiteral("OK"));
        QCOMPARE(form->BitBtn2->text(), QStringLiteral("Cancel"));
        QCOMPARE(form->Shape1->parentWidget(), form->ClientArea);
        QCOMPARE(form->Shape1->geometry(), QRect(0, 0, 410, 134));

        const QImage image = shot(*form, QStringLiteral("FormEditName"));
        // The outermost pixel is the 1-pixel grey border; inside it Shape1 draws a (128, 0, 0)
        // edge at least two pixels wide, and by x = 5 the light blue fill shows.
        QCOMPARE(pixel(image, 0, 0), QColor(112, 112, 112));
        QCOMPARE(pixel(image, 1, 1), QColor(128, 0, 0));
        QCOMPARE(pixel(image, 2, 60), QColor(128, 0, 0));
        QCOMPARE(pixel(image, 5, 60), QColor(204, 231, 248));
    }

    void noLengthLimitOfItsOwn()
    {
        const QString longName(300, QLatin1Char('n'));
        form->Edit1->setText(longName);
        QCOMPARE(form->Edit1->text(), longName);
    }

    void keys_data()
    {
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        // The expected value is the ModalResult that exec returns; Enter gives mrOk even with the
        // field emptied, and Escape gives mrCancel whatever was typed.
        QTest::newRow("Enter takes the typed name")
            << "Probe 1"
            << "Freezer" << int(Qt::Key_Return) << int(mrOk);
        QTest::newRow("keypad Enter") << "Probe 1"
                                      << "Cellar" << int(Qt::Key_Enter) << int(mrOk);
        QTest::newRow("Enter with the field emptied") << "Probe 1"
                                                      << "" << int(Qt::Key_Return) << int(mrOk);
        QTest::newRow("Escape drops the typed name")
            << "Probe 1"
            << "Freezer" << int(Qt::Key_Escape) << int(mrCancel);
        QTest::newRow("Escape with the field emptied")
            << "Probe 1"
            << "" << int(Qt::Key_Escape) << int(mrCancel);
        // The name comes back exactly as typed, blanks included.
        QTest::newRow("blanks are not trimmed") << ""
                                                << "  Fridge  " << int(Qt::Key_Return) << int(mrOk);
    }

    // The caller's side of renaming: the name goes in through Edit1 and is read back on OK.
    void keys()
    {
        QFETCH(QString, oldName);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(int, expected);
        form->move(300, 200);
        form->Edit1->setText(oldName);
        QWidget* focused = nullptr;
        QString selected;
        whenShown(form, [&] {
            // Captured at show time: focus must be in Edit1 with the whole old name selected,
            // which is why a single Backspace clears it.
            focused = form->focusWidget();
            selected = form->Edit1->selectedText();
            QTest::keyClick(form->Edit1, Qt::Key_Backspace); // clears the selected old name
            QTest::keyClicks(form->Edit1, typed);
            QTest::keyClick(form->Edit1, Qt::Key(key));
        });
        const int result = form->exec();
        QCOMPARE(result, expected);
        QCOMPARE(focused, form->Edit1);
        QCOMPARE(selected, oldName);
        // Only an OK result makes the caller take Edit1's text; otherwise the old name stands.
        const QString name = result == mrOk ? form->Edit1->text() : oldName;
        QCOMPARE(name, expected == mrOk ? typed : oldName);
        // The dialog has no placement of its own.
        QCOMPARE(form->pos(), QPoint(300, 200));
    }

    // Enter counts as OK wherever the focus is, even on "Cancel"; Escape even on "OK".
    void keysSeenBeforeTheFocusedControl_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("Enter on Cancel") << int(Qt::Key_Return) << int(mrOk);
        QTest::newRow("Escape on Cancel") << int(Qt::Key_Escape) << int(mrCancel);
    }

    void keysSeenBeforeTheFocusedControl()
    {
        QFETCH(int, key);
        QFETCH(int, expected);
        whenShown(form, [&] {
            // The key is sent to the Cancel button itself, yet Enter still gives mrOk.
            form->BitBtn2->setFocus();
            QTest::keyClick(form->BitBtn2, Qt::Key(key));
        });
        QCOMPARE(form->exec(), expected);
    }

    void otherKeysReachTheField()
    {
        form->Edit1->setText(QStringLiteral("abc"));
        bool stillOpen = false;
        whenShown(form, [&] {
            // From "abc": End puts the cursor after c, Left moves it before c, then x and a space
            // are inserted there, giving "abx c"; none of these keys may close the dialog.
            QTest::keyClick(form->Edit1, Qt::Key_End);
            QTest::keyClick(form->Edit1, Qt::Key_Left);
            QTest::keyClick(form->Edit1, Qt::Key_X);
            QTest::keyClick(form->Edit1, Qt::Key_Space, Qt::NoModifier);
            stillOpen = form->isVisible();
            // OK is clicked here because the keys above leave the dialog open.
            QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        });
        QCOMPARE(form->exec(), int(mrOk));
        QVERIFY(stillOpen);
        QCOMPARE(form->Edit1->text(), QStringLiteral("abx c"));
    }

    void buttons_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("expected");
        QTest::newRow("OK") << true << int(mrOk);
        QTest::newRow("Cancel") << false << int(mrCancel);
    }

    void buttons()
    {
        QFETCH(bool, ok);
        QFETCH(int, expected);
        whenShown(
            form, [&] { QTest::mouseClick(ok ? form->BitBtn1 : form->BitBtn2, Qt::LeftButton); });
        QCOMPARE(form->exec(), expected);
    }

private:
    std::unique_ptr<QWidget> mainWindow;
    TFormEditName* form = nullptr;
};

QTEST_MAIN(TestFormEditName)
#include "tst_formeditname.moc"
