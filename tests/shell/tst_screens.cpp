#include "localization/LanguageEngine.h"
#include "shell/THULData.h"
#include "support/TestDatabase.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

// The main window on the screen the test runs on (CTest runs it on a laptop's 1366 x 768 and on
// 1280 x 720): the whole window within the screen, every control within the window, none over
// another, in every language.
class TstScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<THULData> m_app;

    TMainUniTHULForm& main() { return m_app->MainUniTHULForm; }

    // The controls a user reaches in the header and below it.
    QList<QWidget*> controls()
    {
        TMainUniTHULForm& w = main();
        return { w.ButtonConnect, w.btnRaport, w.btnExportPDF, w.JvBitBtn1, w.btnExportXLS,
            w.btnSelectDate, w.dtpDataOd, w.dtpDataDo, w.LangFlagsCombo1, w.BitBtn1, w.RGjednostkaT,
            w.Label1, w.Label3, w.Label4, w.Label5, w.Label6, w.JvBitBtn6, w.JvBitBtn7, w.JvBitBtn8,
            w.JvDBUGTempObjects, w.JvDBUGTemp_details };
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDatabase>();
        QVERIFY(m_db->isValid());
        const QDir folder(m_db->folder());
        for (const char* code : { "pl", "de", "fr", "es", "ru", "it" }) {
            QVERIFY(QFile::copy(QStringLiteral(THUL_BIN_DIR "/%1.lng").arg(QLatin1String(code)),
                folder.filePath(QStringLiteral("%1.lng").arg(QLatin1String(code)))));
        }
        m_app = std::make_unique<THULData>(
            m_db->folder(), folder.filePath(QStringLiteral("Mervo.cfp")));
        main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&main()));
        QTRY_VERIFY(main().databaseReady());
    }

    void cleanupTestCase()
    {
        m_app.reset();
        m_db.reset();
    }

    void windowWithinTheScreen()
    {
        const QRect available = main().screen()->availableGeometry();
        QVERIFY2(available.contains(main().frameGeometry()),
            qPrintable(QStringLiteral("%1,%2 %3x%4")
                           .arg(main().frameGeometry().x())
                           .arg(main().frameGeometry().y())
                           .arg(main().frameGeometry().width())
                           .arg(main().frameGeometry().height())));
        // The designed size where the screen has room for it, and no larger; with no window
        // manager to frame it (a bare X server), room for a usual frame stays free.
        const int frame = main().frameGeometry().width() - main().width();
        const int room = frame > 0 ? available.width() : available.width() - 8;
        QCOMPARE(main().frameGeometry().width(), qMin(1411 + frame, room));
    }

    void everyControlWithinReach_data()
    {
        QTest::addColumn<int>("position");
        for (int p = 0; p < main().LangManEngine1.count(); ++p)
            QTest::newRow(qPrintable(main().LangManEngine1.GetISOCode(p))) << p;
    }

    void everyControlWithinReach()
    {
        QFETCH(int, position);
        main().LangFlagsCombo1->setCurrentIndex(position);
        emit main().LangFlagsCombo1->activated(position);
        QCoreApplication::processEvents();
        const QRect window = main().rect();
        const QList<QWidget*> list = controls();
        QStringList faults;
        QHash<QWidget*, QRect> places;
        for (QWidget* c : list) {
            QVERIFY2(c->isVisibleTo(&main()), qPrintable(c->objectName()));
            // What the user sees of it: a label's text, a control's whole face.
            QRect r(c->mapTo(&main(), QPoint(0, 0)), c->size());
            if (auto* label = qobject_cast<QLabel*>(c)) {
                const int text = label->fontMetrics().horizontalAdvance(label->text());
                if (label->alignment() & Qt::AlignRight)
                    r.setLeft(r.right() - text);
                else
                    r.setWidth(text);
            }
            places.insert(c, r);
            if (!window.contains(r))
                faults << QStringLiteral("%1 outside the window").arg(c->objectName());
            // Grids need room for a few rows at least.
            if (qobject_cast<QTableView*>(c) && c->height() < 100)
                faults << QStringLiteral("%1 only %2 high").arg(c->objectName()).arg(c->height());
        }
        for (int i = 0; i < list.size(); ++i) {
            for (int j = i + 1; j < list.size(); ++j) {
                if (places.value(list[i]).intersects(places.value(list[j])))
                    faults << QStringLiteral("%1 over %2")
                                  .arg(list[i]->objectName(), list[j]->objectName());
            }
        }
        // With THUL_SHOTS set (tests/language-shots.sh), a picture for a look by eye.
        const QString folder = qEnvironmentVariable("THUL_SHOTS");
        if (!folder.isEmpty() && QDir().mkpath(folder))
            main().grab().save(
                QDir(folder).filePath(QStringLiteral("MainUniTHULForm_%1x%2_%3.png")
                                          .arg(main().screen()->size().width())
                                          .arg(main().screen()->size().height())
                                          .arg(main().LangManEngine1.currentIsoCode())));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TstScreens)
#include "tst_screens.moc"
