// The main window offscreen: its start-up against a real database beside it, its layout, the
// identity blanking, the resize rule, the saved settings and start-up without a database.
#include "shell/ErrorBox.h"
#include "shell/FormStorage.h"
#include "shell/MainUniTHUL.h"
#include "store/MeasurementStore.h"
#include "support/TestDatabase.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QtTest>

// Each test builds its own main window over a fresh database, with a settings path inside the test
// folder. Error messages are collected instead of shown.
class TstMainWindow : public QObject {
    Q_OBJECT

    QStringList m_errors;
    std::unique_ptr<TestDatabase> m_file;
    // Path of the settings file. The window reads it at start-up and writes it on close.
    QString m_settings;

    // Waits for the window to be exposed and for the queued start-up to finish, which the test
    // takes as ProgramPath gaining a trailing slash. QVERIFY cannot be used here because it
    // returns nothing from a function that returns a value, so the failure is recorded with qFail.
    std::unique_ptr<TMainUniTHULForm> startWindow(const QString& programPath)
    {
        auto w = std::make_unique<TMainUniTHULForm>(programPath, m_settings);
        w->show();
        // The start-up sequence runs queued after the first show.
        const bool exposed = QTest::qWaitForWindowExposed(w.get());
        auto* raw = w.get();
        const bool started
            = QTest::qWaitFor([raw] { return raw->ProgramPath.endsWith(QLatin1Char('/')); });
        if (!exposed || !started)
            QTest::qFail("the main window did not finish its start-up", __FILE__, __LINE__);
        return w;
    }

    // The database's own folder serves as the program folder.
    std::unique_ptr<TMainUniTHULForm> startWithDatabase() { return startWindow(m_file->folder()); }

private slots:
    void init()
    {
        m_errors.clear();
        setErrorPresenter([this](QWidget*, const QString& message) { m_errors.append(message); });
        m_file = std::make_unique<TestDatabase>();
        QVERIFY(m_file->isValid());
        m_settings = m_file->folder() + QStringLiteral("/config/Mervo.cfp");
    }

    void cleanup()
    {
        m_file.reset();
        setErrorPresenter({});
    }

    // The peer writes its rows and closes before the window starts, so the start-up finds them
    // already in the file.
    void startUpOpensDatabaseAndLists()
    {
        Database peer(QStringLiteral("peer"));
        peer.setDatabaseName(m_file->path());
        peer.open();
        peer.exec(QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV, REZI2) "
                                 "values (1, 14, 1, 'Chłodnia', 1)"));
        peer.exec(QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV) values "
                                 "(2, 14, 2, 'Magazyn')"));
        peer.exec(QStringLiteral("insert into WYNIKI (IDOB, DATACZAS, DANE2, REZI1) values (1, "
                                 "'2024-03-01 10:00', 0.5, 1)"));
        // Stores a language position that the start-up treats as no longer existing: it falls back
        // to English and writes 0 back.
        peer.exec(QStringLiteral("update KONFIGURACJA set LANG = 3"));
        peer.close();

        auto w = startWithDatabase();
        QVERIFY(w->databaseReady());
        QVERIFY(m_errors.isEmpty());
        QCOMPARE(w->ProgramPath, m_file->folder() + QLatin1Char('/'));
        // Taken from the seeded objects, both of which have device 14.
        QCOMPARE(w->store().currentDeviceId(), 14);
        QCOMPARE(w->JvDBUGTempObjects->model()->rowCount(), 2);
        QCOMPARE(w->JvDBUGTemp_details->model()->rowCount(), 1);
        // 0.5 is shown without a leading zero.
        QCOMPARE(
            w->JvDBUGTemp_details->model()->index(0, 2).data().toString(), QStringLiteral(".5°C"));
        // REZI1 = 1 in the table appears as a checked mark.
        QCOMPARE(w->JvDBUGTemp_details->model()->index(0, 0).data(Qt::CheckStateRole).toInt(),
            int(Qt::Checked));
        // A stored language position that no longer exists: English, and position 0 written back.
        QCOMPARE(w->GetActLangNbr(), 0);
        QCOMPARE(w->store().FDTableKonfig.fieldValue(QStringLiteral("LANG")).toInt(), 0);
        QVERIFY(w->ButtonConnect->isEnabled());
        QVERIFY(!w->FlagaJest);
    }

    // Rectangles are in each widget's parent's coordinates. An empty caption skips the text check.
    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("START") << "ButtonConnect" << QRect(44, 192, 221, 58) << "START";
        QTest::newRow("Report") << "btnRaport" << QRect(615, 82, 225, 40) << "Report";
        QTest::newRow("PDF") << "btnExportPDF" << QRect(881, 82, 225, 40) << "Export to PDF";
        QTest::newRow("Chart") << "JvBitBtn1" << QRect(615, 135, 225, 40) << "Chart";
        QTest::newRow("Export") << "btnExportXLS" << QRect(881, 135, 225, 40) << "Export data";
        QTest::newRow("by date") << "btnSelectDate" << QRect(632, 191, 209, 59) << "";
        QTest::newRow("from") << "dtpDataOd" << QRect(952, 190, 128, 27) << "";
        QTest::newRow("to") << "dtpDataDo" << QRect(952, 223, 129, 27) << "";
        QTest::newRow("frame") << "Shape3" << QRect(615, 181, 491, 79) << "";
        QTest::newRow("flags") << "LangFlagsCombo1" << QRect(1254, 1, 152, 25) << "";
        QTest::newRow("contact") << "BitBtn1" << QRect(1132, 1, 116, 25) << "Contact us";
        QTest::newRow("scale") << "RGjednostkaT" << QRect(1254, 32, 151, 44) << "";
        QTest::newRow("banner") << "imgEN" << QRect(0, 0, 1110, 274) << "";
        QTest::newRow("wide picture") << "Image1" << QRect(1110, 0, 1703, 274) << "";
    }

    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        auto w = startWithDatabase();
        QCOMPARE(w->windowTitle(), QStringLiteral("MERVOWSKI S. A.   v.1.05"));
        QCOMPARE(w->centralWidget()->size(), QSize(1411, 662));
        QCOMPARE(w->Panel1->height(), 273);
        auto* widget = w->findChild<QWidget*>(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), geometry);
        // The caption is compared only for push buttons that have one listed.
        if (auto* b = qobject_cast<QPushButton*>(widget); b && !caption.isEmpty())
            QCOMPARE(b->text(), caption);
    }

    void listsAndPanels()
    {
        auto w = startWithDatabase();
        QCOMPARE(w->PageControl1->count(), 1);
        QCOMPARE(w->PageControl1->tabText(0), QStringLiteral("Temperature results"));
        QCOMPARE(w->Panel8->width(), 572);
        QCOMPARE(w->Splitter2->handleWidth(), 7);
        QCOMPARE(w->Panel9->height(), 50);
        QCOMPARE(w->Panel4->height(), 50);
        QStringList titles;
        // Each column becomes "title/width", for both grids in order, objects first.
        for (QTableView* g : { w->JvDBUGTempObjects, w->JvDBUGTemp_details })
            for (int c = 0; c < g->model()->columnCount(); ++c)
                titles << g->model()->headerData(c, Qt::Horizontal).toString() + QLatin1Char('/')
                        + QString::number(g->columnWidth(c));
        QCOMPARE(titles,
            QStringList({ "√/28", "THUL name/173", "My name/322", "√/23", "Measurement date/199",
                "Temperature/152" }));
        QCOMPARE(w->JvBitBtn6->text(), QStringLiteral("Edit my name"));
        QCOMPARE(w->JvBitBtn7->text(), QStringLiteral("Delete object"));
        QCOMPARE(w->JvBitBtn8->text(), QStringLiteral("Delete marked records"));
        // "Limits…" comes after the designed entries.
        QCOMPARE(w->PopABobjectT->actions(),
            QList<QAction*>({ w->actMyname, w->actChart, w->actLimits }));
        QCOMPARE(w->PopABresult->actions(), QList<QAction*>({ w->actDelRekord }));
        // Counts the banner panel's labels whose "tag" property is 11.
        int tagged = 0;
        for (QLabel* l : w->Panel1->findChildren<QLabel*>())
            tagged += l->property("tag").toInt() == 11;
        QCOMPARE(tagged, 8);
    }

    // The frame is given separately from the client rectangle, and the client is shrunk or moved
    // so that the whole frame fits the available area.
    void fittedToTheScreen_data()
    {
        QTest::addColumn<QRect>("client");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("fitted");
        // Frame: 4 pixels each side, 30 for the title bar.
        QTest::newRow("room enough: as designed")
            << QRect(100, 80, 1411, 662) << QRect(0, 0, 1920, 1040) << QRect(100, 80, 1411, 662);
        // 1411 + 4 + 4 exceeds 1366, so the width becomes 1358 at x 4. The outer height 662 + 34 =
        // 696 from y 50 would end at 746, past 740, so the outer top moves to 44 and the client to
        // 74.
        QTest::newRow("laptop: narrower, moved in")
            << QRect(100, 80, 1411, 662) << QRect(0, 0, 1366, 740) << QRect(4, 74, 1358, 662);
        // An outer height of 696 cannot fit 690, so the client height becomes 690 - 34 = 656.
        QTest::newRow("small screen: both")
            << QRect(0, 30, 1411, 662) << QRect(0, 0, 1280, 690) << QRect(4, 30, 1272, 656);
        // The outer right edge would be 3304, so the outer left moves to 1920 - 808 = 1112 and the
        // client to 1116.
        QTest::newRow("saved off to the right")
            << QRect(2500, 50, 800, 600) << QRect(0, 0, 1920, 1040) << QRect(1116, 50, 800, 600);
        // An outer top of -30 lies above the available top of 40, so the outer top becomes 40 and
        // the client top 70.
        QTest::newRow("panel on top of the screen")
            << QRect(50, 0, 1000, 600) << QRect(0, 40, 1920, 1000) << QRect(50, 70, 1000, 600);
        // Fitted against the second screen's area, which starts at x 1920.
        QTest::newRow("second screen") << QRect(1900, 100, 1411, 662) << QRect(1920, 0, 1366, 768)
                                       << QRect(1924, 100, 1358, 662);
    }

    void fittedToTheScreen()
    {
        QFETCH(QRect, client);
        QFETCH(QRect, available);
        QFETCH(QRect, fitted);
        QCOMPARE(
            TMainUniTHULForm::fittedGeometry(client, QMargins(4, 30, 4, 4), available), fitted);
    }

    // The wide picture shows only when the outer width is above 1700.
    void resizeRule_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("visible");
        QTest::newRow("1411") << 1411 << false;
        QTest::newRow("1700") << 1700 << false;
        QTest::newRow("1701") << 1701 << true;
    }

    void resizeRule()
    {
        QFETCH(int, width);
        QFETCH(bool, visible);
        auto w = startWithDatabase();
        // The rule looks at the outer width, frame included.
        w->resize(width - (w->frameGeometry().width() - w->width()), 700);
        QTRY_COMPARE(w->frameGeometry().width(), width);
        QCOMPARE(w->Image1->isVisible(), visible);
        // The object list keeps its width; the result list takes the rest.
        QCOMPARE(w->Panel8->width(), 572);
        // Controls anchored top-right keep their distance to the right edge.
        QCOMPARE(w->LangFlagsCombo1->geometry().right(), w->Panel1->width() - 6);
    }

    // The timer ticks every 3 s. Calling its handler directly shows that identity labels survive
    // while FlagaJest is true and become a single space once it is false.
    void identityBlanking()
    {
        auto w = startWithDatabase();
        QCOMPARE(w->Timer1->interval(), 3000);
        QVERIFY(w->Timer1->isActive());
        w->LabFV->setText(QStringLiteral("1.07"));
        w->LabSN->setText(QStringLiteral("PPKH0001"));
        w->LabNazwa->setText(QStringLiteral("Tervix pro"));
        w->FlagaJest = true;
        w->Timer1Timer();
        QCOMPARE(w->LabSN->text(), QStringLiteral("PPKH0001"));
        w->FlagaJest = false;
        w->Timer1Timer();
        QCOMPARE(w->LabFV->text(), QStringLiteral(" "));
        QCOMPARE(w->LabSN->text(), QStringLiteral(" "));
        QCOMPARE(w->LabNazwa->text(), QStringLiteral(" "));
    }

    // The inner scope destroys the first window after close() has written its settings.
    void settingsSurviveRestart()
    {
        {
            auto w = startWithDatabase();
            // First start: both dates 1 June 2023, Celsius.
            QCOMPARE(w->dtpDataOd->date(), QDate(2023, 6, 1));
            QCOMPARE(w->dtpDataDo->date(), QDate(2023, 6, 1));
            QCOMPARE(w->RGjednostkaTIndex(), 0);
            w->dtpDataOd->setDate(QDate(2024, 2, 29));
            w->dtpDataDo->setDate(QDate(2024, 3, 31));
            w->resize(1500, 700);
            QTRY_COMPARE(w->width(), 1500);
            // The 7 subtracted is the splitter's handle width, so the first list gets exactly 400.
            w->Splitter2->setSizes({ 400, w->Splitter2->width() - 400 - 7 });
            w->setRGjednostkaTIndex(1);
            w->close();
        }
        QVERIFY(QFileInfo::exists(m_settings));
        // Reads the file directly to show that the width was written, not just kept in memory.
        MainWindowSettings stored = FormStorage(m_settings).load();
        QCOMPARE(stored.panel8Width, 400);
        auto w = startWithDatabase();
        QCOMPARE(w->dtpDataOd->date(), QDate(2024, 2, 29));
        QCOMPARE(w->dtpDataDo->date(), QDate(2024, 3, 31));
        QCOMPARE(w->Panel8->width(), 400);
        QCOMPARE(w->RGjednostkaTIndex(), 1);
        QCOMPARE(w->size(), QSize(1500, 700));
        // Fahrenheit restored switches the temperature column.
        QCOMPARE(qobject_cast<QAbstractItemModel*>(w->JvDBUGTemp_details->model())
                     ->headerData(2, Qt::Horizontal)
                     .toString(),
            QStringLiteral("Temperature"));
    }

    // A folder at the file's path fails the read at start-up and the write at close. Each failure
    // gives one message that names the path, and the dates keep their first-start default.
    void unwritableSettingsAreReported()
    {
        // A folder standing where the file should be: it can be neither read nor written.
        QDir().mkpath(m_settings);
        auto w = startWithDatabase();
        QCOMPARE(m_errors.size(), 1);
        QVERIFY(m_errors.first().startsWith(QStringLiteral("Cannot read the window settings")));
        QCOMPARE(w->dtpDataOd->date(), QDate(2023, 6, 1));
        w->close();
        QCOMPARE(m_errors.size(), 2);
        QVERIFY(m_errors.first().contains(m_settings));
        QVERIFY(m_errors.last().contains(m_settings));
    }

    // Stored values that would hide the window or a list are brought back into reach.
    void storedPlacementKeptUsable_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<int>("panelWidth");
        QTest::newRow("left list squeezed to nothing") << QRect(10, 10, 1400, 700) << 5;
        QTest::newRow("result list squeezed away") << QRect(10, 10, 1400, 700) << 1390;
        QTest::newRow("negative width") << QRect(10, 10, 1400, 700) << -300;
        QTest::newRow("on a screen no longer there") << QRect(-5000, 3000, 1400, 700) << 572;
        QTest::newRow("right of the screens") << QRect(20000, 10, 1400, 700) << 572;
    }

    void storedPlacementKeptUsable()
    {
        QFETCH(QRect, stored);
        QFETCH(int, panelWidth);
        MainWindowSettings s;
        s.geometry = stored;
        s.panel8Width = panelWidth;
        FormStorage(m_settings).save(s);
        auto w = startWithDatabase();
        // On the screen as far as its size allows, the top left corner always.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect placed = w->frameGeometry();
        QVERIFY(screen.contains(placed.topLeft()));
        // A window larger than the screen need only fit as far as the screen allows.
        QVERIFY(placed.left() + std::min(placed.width(), screen.width()) - 1 <= screen.right());
        QVERIFY(placed.top() + std::min(placed.height(), screen.height()) - 1 <= screen.bottom());
        // Both lists stay at least 200 pixels wide whatever width was stored.
        QVERIFY(w->Panel8->width() >= 200);
        QVERIFY(w->Panel5->width() >= 200);
        QVERIFY(m_errors.isEmpty());
    }

    // An empty program folder gives exactly one error, naming the shipped database path beneath
    // it. Every data control stays disabled, while the language combo and the contact button
    // remain usable.
    void startUpWithoutDatabase()
    {
        QTemporaryDir empty;
        auto w = startWindow(empty.path());
        QTRY_COMPARE(m_errors.size(), 1);
        // Neither a portable database nor the shipped empty one to start the user's from.
        QVERIFY2(m_errors.first().contains(empty.path() + QStringLiteral("/database/VKDBASE.fb")),
            qPrintable(m_errors.first()));
        QVERIFY(!w->databaseReady());
        for (QWidget* c : w->dataControls())
            QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
        QVERIFY(!w->actChart->isEnabled());
        QVERIFY(w->LangFlagsCombo1->isEnabled());
        QVERIFY(w->BitBtn1->isEnabled());
        QCOMPARE(w->GetActLangNbr(), 0);
        // No stored choice was applied: the window is English, and so is the banner in front.
        const QList<QObject*> order = w->Panel1->children();
        const QLabel* english = w->languageBanners[0];
        for (const QLabel* other : w->languageBanners)
            QVERIFY2(other == english || order.indexOf(other) < order.indexOf(english),
                qPrintable(other->objectName()));
        // Picking a language needs no database and raises no error.
        w->LangFlagsCombo1ChangeLanguage();
        QCOMPARE(m_errors.size(), 1);
        QCOMPARE(
            QDir(empty.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // With the shipped database present and no portable copy, the window opens the user's copy
    // under XDG_DATA_HOME. The scope guard puts the variable back even when a check returns early.
    void databaseOfTheUserOrOfTheCommandLine()
    {
        // The program's folder as the build lays it out: the shipped empty database, no
        // portable copy.
        QTemporaryDir program;
        QVERIFY(QDir(program.path()).mkdir(QStringLiteral("database")));
        QVERIFY(
            QFile::copy(m_file->path(), program.filePath(QStringLiteral("database/VKDBASE.fb"))));
        QTemporaryDir data;
        const QByteArray before = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        auto restore = qScopeGuard([&before] { qputenv("XDG_DATA_HOME", before); });
        {
            // The inner block destroys this window before the second one opens.
            auto w = startWindow(program.path());
            QTRY_VERIFY(w->databaseReady());
            QCOMPARE(w->store().FDConnection1.databaseName(),
                data.path() + QStringLiteral("/example.mervo.Thul/VKDBASE.fb"));
        }
        auto w = std::make_unique<TMainUniTHULForm>(program.path(), m_settings);
        // Set before show(), because the start-up runs after the window is shown.
        w->setDatabaseFile(m_file->path());
        w->show();
        QTRY_VERIFY(w->databaseReady());
        QCOMPARE(w->store().FDConnection1.databaseName(), m_file->path());
        QVERIFY(m_errors.isEmpty());
    }

    // After a language change the labels and the START button still lie above the banner, and
    // START holds the focus.
    void languageChangeKeepsHeaderLabelsInFront()
    {
        auto w = startWithDatabase();
        w->LangFlagsCombo1ChangeLanguage();
        QWidget* banner = w->findChild<QWidget*>(QStringLiteral("imgEN"));
        QList<QObject*> order = w->Panel1->children();
        for (const char* name : { "Label1", "Label3", "Label4", "LabNazwa", "LabSN", "LabFV",
                 "Label5", "Label6", "ButtonConnect" })
            QVERIFY2(
                order.indexOf(w->findChild<QWidget*>(QLatin1String(name))) > order.indexOf(banner),
                name);
        QCOMPARE(QApplication::focusWidget(), w->ButtonConnect);
    }
};

QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
