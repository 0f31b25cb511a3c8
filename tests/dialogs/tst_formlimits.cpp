// The limits dialog: what it shows for stored limits in either scale, what it accepts, and that a
// wrong field keeps it open with the reason instead of storing anything.
#include "DialogTestSupport.h"

#include "dialogs/ModalResult.h"
#include "dialogs/ULimits.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>

using namespace DialogTest;

namespace {
// Marks an expected limit as absent in the data rows. It is checked with std::isnan because NaN
// never compares equal.
constexpr double None = std::numeric_limits<double>::quiet_NaN();
}

class TestFormLimits : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> mainWindow;
    // Parented to mainWindow, so the reset in cleanup deletes it too.
    TFormLimits* form = nullptr;

private slots:
    void init()
    {
        mainWindow = std::make_unique<QWidget>();
        placeMainWindow(*mainWindow);
        form = new TFormLimits(mainWindow.get());
    }
    void cleanup() { mainWindow.reset(); }

    // setObject takes a name, stored Celsius limits and a scale (0 for °C, 1 for °F). The fields
    // show the limits converted, e.g. 8 °C as 46.4 °F (8×9/5+32), and a missing limit as an empty
    // field.
    void showsStoredLimits()
    {
        QCOMPARE(form->objectName(), QStringLiteral("FormLimits"));
        QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
        form->setObject(QStringLiteral("T1 – Fridge"), { 2.5, 8.0 }, 0);
        QCOMPARE(form->LabObject->text(), QStringLiteral("T1 – Fridge"));
        // Compared through QLocale because the decimal separator depends on the locale. A whole
        // value such as 8 shows with no decimals.
        QCOMPARE(form->EditLower->text(), QLocale().toString(2.5));
        QCOMPARE(form->EditUpper->text(), QStringLiteral("8"));
        QCOMPARE(form->LabUnitLower->text(), QStringLiteral("°C"));
        form->setObject(QStringLiteral("T1"), { std::nullopt, 8.0 }, 1);
        QCOMPARE(form->EditLower->text(), QString());
        QCOMPARE(form->EditUpper->text(), QLocale().toString(46.4));
        QCOMPARE(form->LabUnitUpper->text(), QStringLiteral("°F"));
        shot(*form, QStringLiteral("FormLimits"));
    }

    // Each row gives the scale, the two field texts, whether OK is accepted and the expected
    // Celsius results. The Fahrenheit row converts 35.6 and 46.4 back to 2 and 8. Absolute zero
    // bounds the input: -300 °C is below -273.15 °C, and -460 °F is below -459.67 °F. Equal limits
    // pass; a lower limit above the upper one does not.
    void entries_data()
    {
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("lowerCelsius");
        QTest::addColumn<double>("upperCelsius");
        QTest::newRow("both") << 0 << "2"
                              << "8" << true << 2.0 << 8.0;
        QTest::newRow("comma and blanks") << 0 << " 2,5 "
                                          << "" << true << 2.5 << None;
        QTest::newRow("negative") << 0 << "-25"
                                  << "-18" << true << -25.0 << -18.0;
        QTest::newRow("minus sign") << 0 << "\u221220"
                                    << "" << true << -20.0 << None;
        QTest::newRow("none") << 0 << ""
                              << "  " << true << None << None;
        QTest::newRow("equal") << 0 << "4"
                               << "4" << true << 4.0 << 4.0;
        QTest::newRow("fahrenheit") << 1 << "35.6"
                                    << "46.4" << true << 2.0 << 8.0;
        QTest::newRow("lower above upper") << 0 << "9"
                                           << "8" << false << None << None;
        QTest::newRow("not a number") << 0 << "cold"
                                      << "8" << false << None << None;
        QTest::newRow("two numbers") << 0 << "2 3"
                                     << "8" << false << None << None;
        QTest::newRow("below absolute zero") << 0 << "-300"
                                             << "" << false << None << None;
        QTest::newRow("below absolute zero in F") << 1 << "-460"
                                                  << "" << false << None << None;
    }

    void entries()
    {
        QFETCH(int, scale);
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        QFETCH(bool, accepted);
        QFETCH(double, lowerCelsius);
        QFETCH(double, upperCelsius);
        // Starts from empty limits, so nothing stored can leak into the expected results.
        form->setObject(QStringLiteral("T1"), {}, scale);
        int result = 0;
        QString shownError;
        whenShown(form, [&] {
            form->EditLower->setText(lower);
            form->EditUpper->setText(upper);
            QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
            // Read right after the click. An accepted entry closes the dialog with an empty error;
            // a rejected one keeps it open and shows the reason.
            shownError = form->LabError->text();
            // Still open after a wrong entry: Escape leaves without a change.
            if (form->isVisible())
                QTest::keyClick(form->EditLower, Qt::Key_Escape);
        });
        result = form->exec();
        // Rejected rows end through Escape, so they report mrCancel and store nothing.
        QCOMPARE(result, accepted ? int(mrOk) : int(mrCancel));
        QCOMPARE(shownError.isEmpty(), accepted);
        if (!accepted)
            return;
        TemperatureLimits got = form->limits();
        QCOMPARE(got.lower.has_value(), !std::isnan(lowerCelsius));
        QCOMPARE(got.upper.has_value(), !std::isnan(upperCelsius));
        // The tolerance covers rounding in the Fahrenheit conversion.
        if (got.lower)
            QVERIFY(std::abs(*got.lower - lowerCelsius) < 1e-9);
        if (got.upper)
            QVERIFY(std::abs(*got.upper - upperCelsius) < 1e-9);
    }

    // A stored limit the fields can only show rounded comes back unchanged when left alone.
    void untouchedFieldKeepsTheStoredValue()
    {
        // 2.123456 °C is shown rounded in Fahrenheit. Pressing Return without editing must give
        // back the exact stored value, not the rounded display converted back.
        form->setObject(QStringLiteral("T1"), { 2.123456, 8.0 }, 1);
        whenShown(form, [&] { QTest::keyClick(form->EditLower, Qt::Key_Return); });
        QCOMPARE(form->exec(), int(mrOk));
        QCOMPARE(*form->limits().lower, 2.123456);
        QCOMPARE(*form->limits().upper, 8.0);
    }
};

QTEST_MAIN(TestFormLimits)
#include "tst_formlimits.moc"
