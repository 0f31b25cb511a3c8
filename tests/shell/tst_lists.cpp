// The two lists driven through the real widgets offscreen: title clicks, cell clicks, the name
// dialog at the pointer, the deletion questions and the temperature scale.
#include "localization/ui/LangFlagsCombo.h"
#include "shell/ErrorBox.h"
#include "shell/THULData.h"
#include "store/MeasurementLists.h"
#include "store/MeasurementStore.h"
#include "support/PeerQuery.h"
#include "support/TestDatabase.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QtTest>

// Each test slot gets a fresh database file from init(); start() then seeds it, builds the
// application over it and opens a second connection. Assertions read that second connection to see
// what the widgets actually committed.
class TstLists : public QObject {
    Q_OBJECT

    QStringList m_errors;
    // The temporary database file. It is dropped last in cleanup(), after both connections that
    // use it.
    std::unique_ptr<TestDatabase> m_file;
    // The application under test. w() reaches its main form, so nothing may call w() before
    // start() has built it.
    std::unique_ptr<THULData> m_app;
    // A separate connection named "peer" to the same file. The tests check its answers, not the
    // grids' own view.
    std::unique_ptr<Database> m_peer;

    TMainUniTHULForm& w() { return m_app->MainUniTHULForm; }

    // Forwards to the free helper with the peer connection, so it is only usable after start() has
    // opened m_peer.
    int peerInt(const QString& sql) { return ::peerInt(*m_peer, sql); }

    // With withData false the tables stay as TestDatabase made them. With data there are two
    // objects of device 14 and four readings for object 1 on 1 May 2024, at 10:00 to 10:03 with
    // 20.0, 19.0, 18.0 and 17.0. Object 2 has one reading. moreResults adds that many later
    // readings to object 1.
    void start(bool withData = true, int moreResults = 0)
    {
        if (withData) {
            // The seeding connection lives only inside this block, which ends before the
            // application is constructed over the same file.
            Database db(QStringLiteral("fill"));
            db.setDatabaseName(m_file->path());
            db.open();
            db.exec(
                QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV, "
                               "NAZWA_LONG, REZI2) values (1, 14, 1, 'Probe 1', 'Cold room', 0)"));
            db.exec(QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV, REZI2) "
                                   "values (2, 14, 2, 'Probe 2', 0)"));
            // The minute is i and the value is 20.0 - i. Sorting by date descending therefore puts
            // 10:03 with 17.0 first, and sorting by temperature ascending also starts at 17.0.
            for (int i = 0; i < 4; ++i)
                db.exec(
                    QStringLiteral(
                        "insert into WYNIKI (IDOB, DATACZAS, DANE2, REZI1) values (1, ?, ?, 0)"),
                    { QDateTime(QDate(2024, 5, 1), QTime(10, i)), 20.0 - i });
            // Object 2's only reading, the single row its result list shows once it becomes
            // current.
            db.exec(QStringLiteral("insert into WYNIKI (IDOB, DATACZAS, DANE2, REZI1) values (2, "
                                   "'2024-05-03 07:00', -17.8, 0)"));
            // Later readings of the first object, the last of them the latest of all.
            db.exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) "
                                   "do begin insert into WYNIKI (IDOB, DATACZAS, DANE2, DANE3, "
                                   "REZI1) values (1, dateadd(:i + 1 hour to timestamp "
                                   "'2024-05-01 10:00'), 5, :i, 0); i = i + 1; end end")
                        .arg(moreResults));
        }
        // Built after seeding so that the form loads the rows just written. Its settings file sits
        // in the same temporary folder.
        m_app = std::make_unique<THULData>(
            m_file->folder(), m_file->folder() + QStringLiteral("/Mervo.cfp"));
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        // QTRY_VERIFY polls, because the database becomes ready some time after the window is
        // shown.
        QTRY_VERIFY(w().databaseReady());
        m_peer = std::make_unique<Database>(QStringLiteral("peer"));
        m_peer->setDatabaseName(m_file->path());
        m_peer->open();
    }

    // Aims 5 pixels into the section at half the header's height, in the header viewport's
    // coordinates. sectionViewportPosition already allows for horizontal scrolling.
    static void clickTitle(QTableView* grid, int column)
    {
        QHeaderView* h = grid->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
            QPoint(h->sectionViewportPosition(column) + 5, h->height() / 2));
    }

    // Uses the view's own rectangle for the cell, so the click follows the current column widths
    // and scroll position.
    static void clickCell(QTableView* grid, int row, int column)
    {
        QRect r = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Answers the next modal dialog from inside its own loop.
    static void answer(std::function<void()> action)
    {
        QTimer::singleShot(0, qApp, [action] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            action();
        });
    }

private slots:
    // Error messages are collected into m_errors instead of being shown, so tests can compare
    // them.
    void init()
    {
        m_errors.clear();
        setErrorPresenter([this](QWidget*, const QString& message) { m_errors.append(message); });
        m_file = std::make_unique<TestDatabase>();
        QVERIFY(m_file->isValid());
    }

    // The two connections go first, then the file they point at.
    void cleanup()
    {
        m_peer.reset();
        m_app.reset();
        m_file.reset();
        // Replaces the collector, whose lambda captures this, so that no later code can reach a
        // destroyed test object.
        setErrorPresenter({});
    }

    // The mark title never sorts. The first click marks both objects, the second unmarks both, and
    // the sort indicator and saved sort string stay empty throughout.
    void markColumnTitleAlternatesAndNeverSorts()
    {
        start();
        QHeaderView* header = w().JvDBUGTempObjects->horizontalHeader();
        clickTitle(w().JvDBUGTempObjects, 0);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from OBIEKTY where REZI2 = 1")), 2);
        QVERIFY(w().lists().FlSelect_OT);
        clickTitle(w().JvDBUGTempObjects, 0);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from OBIEKTY where REZI2 = 0")), 2);
        QVERIFY(!header->isSortIndicatorShown());
        QCOMPARE(w().lists().LastSortString[0], QString());

        // On the result list the mark title marks only the current object's results: the four of
        // object 1, not object 2's.
        clickTitle(w().JvDBUGTemp_details, 0);
        QCOMPARE(
            peerInt(QStringLiteral("select count(*) from WYNIKI where IDOB = 1 and REZI1 = 1")), 4);
        // Row 3's check box shows the mark as well, so the grid was refreshed and not only the
        // table.
        QCOMPARE(w().JvDBUGTemp_details->model()->index(3, 0).data(Qt::CheckStateRole).toInt(),
            int(Qt::Checked));
        QVERIFY(m_errors.isEmpty());
    }

    // Slot 2 of LastSortString belongs to the result list and slot 0 to the object list. A second
    // click on the same title flips asc to desc.
    void titleSortsAndReverses()
    {
        start();
        clickTitle(w().JvDBUGTemp_details, 1);
        QCOMPARE(w().lists().LastSortString[2], QStringLiteral("DATACZAS asc "));
        clickTitle(w().JvDBUGTemp_details, 1);
        QCOMPARE(w().lists().LastSortString[2], QStringLiteral("DATACZAS desc "));
        QCOMPARE(
            w().JvDBUGTemp_details->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        // With dates descending, the 10:03 reading comes first; it was seeded as 20.0 - 3.
        QCOMPARE(w().JvDBUGTemp_details->model()->index(0, 2).data().toString(),
            QStringLiteral("17.0°C"));
        // Another object keeps the order in force.
        clickCell(w().JvDBUGTempObjects, 1, 1);
        // Choosing another object rebuilds the result query but keeps the ORDER BY that is in
        // force.
        QCOMPARE(w().store().FDQWyniki.statement(),
            QStringLiteral("select * from WYNIKI where IDOB = :IDobj order by DATACZAS desc "));
        clickTitle(w().JvDBUGTempObjects, 1);
        QCOMPARE(w().lists().LastSortString[0], QStringLiteral("NAZWA_DEV asc "));
    }

    // Scale index 1 shows Fahrenheit. The first unsorted row holds 20.0, and 20 × 9/5 + 32 gives
    // 68.0°F.
    void fahrenheitColumnCannotSort()
    {
        start();
        w().setRGjednostkaTIndex(1);
        QCOMPARE(w().JvDBUGTemp_details->model()->index(0, 2).data().toString(),
            QStringLiteral("68.0°F"));
        // In Fahrenheit the temperature title neither records a sort nor shows an arrow.
        clickTitle(w().JvDBUGTemp_details, 2);
        QCOMPARE(w().lists().LastSortString[2], QString());
        QVERIFY(!w().JvDBUGTemp_details->horizontalHeader()->isSortIndicatorShown());
        // Back in Celsius the same title sorts by DANE2 ascending, so the lowest reading, 17.0,
        // comes first.
        w().setRGjednostkaTIndex(0);
        clickTitle(w().JvDBUGTemp_details, 2);
        QCOMPARE(w().lists().LastSortString[2], QStringLiteral("DANE2 asc "));
        QCOMPARE(w().JvDBUGTemp_details->model()->index(0, 2).data().toString(),
            QStringLiteral("17.0°C"));
    }

    // Once a column is sorted, clicks that must not sort leave its arrow where it is.
    void arrowStaysOnClicksThatDoNotSort_data()
    {
        // Each row names the title to click and the scale to switch to before clicking.
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("scale");
        QTest::newRow("mark title") << 0 << 0;
        QTest::newRow("Fahrenheit title") << 2 << 1;
    }

    void arrowStaysOnClicksThatDoNotSort()
    {
        QFETCH(int, column);
        QFETCH(int, scale);
        start();
        QHeaderView* header = w().JvDBUGTemp_details->horizontalHeader();
        // Two clicks leave dates sorted descending, the state every non-sorting click must
        // preserve.
        clickTitle(w().JvDBUGTemp_details, 1);
        clickTitle(w().JvDBUGTemp_details, 1);
        // The scale changes only after the sort is in force.
        w().setRGjednostkaTIndex(scale);
        // Two clicks, so that the mark title's mark and unmark both leave the arrow alone.
        for (int click = 0; click < 2; ++click) {
            clickTitle(w().JvDBUGTemp_details, column);
            QVERIFY(header->isSortIndicatorShown());
            QCOMPARE(header->sortIndicatorSection(), 1);
            QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
            QCOMPARE(w().lists().LastSortString[2], QStringLiteral("DATACZAS desc "));
        }
        // The next click on the sorted column still reverses it.
        clickTitle(w().JvDBUGTemp_details, 1);
        // The sorted column is still flipped from descending to ascending.
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        QVERIFY(m_errors.isEmpty());
    }

    void cellClickTogglesOnlyMarkColumn()
    {
        start();
        // Only the mark column toggles. A click on the date cell just moves the store's current
        // row to 2.
        clickCell(w().JvDBUGTemp_details, 2, 1); // date: only selects
        QCOMPARE(w().store().FDQWyniki.currentRow(), 2);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI where REZI1 = 1")), 0);
        // The first click on the mark cell sets REZI1, and the repeat click clears it.
        clickCell(w().JvDBUGTemp_details, 2, 0);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI where REZI1 = 1")), 1);
        clickCell(w().JvDBUGTemp_details, 2, 0);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI where REZI1 = 1")), 0);

        // The mark cell of an object that is not current: it becomes current, then toggles.
        clickCell(w().JvDBUGTempObjects, 1, 0);
        QCOMPARE(w().store().FDQObiekty.currentRow(), 1);
        // Object 2 has a single reading, so the result list reloads with one row.
        QCOMPARE(w().store().FDQWyniki.rowCount(), 1);
        QCOMPARE(peerInt(QStringLiteral("select REZI2 from OBIEKTY where IDOB = 2")), 1);
    }

    void reachLastResult_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Ctrl+End") << "Ctrl+End";
        QTest::newRow("End") << "End";
        QTest::newRow("scroll bar dragged to the bottom") << "drag";
    }

    // count is the 4 seeded readings plus 5000 added ones. Those fall hour by hour after 10:00, so
    // with dates ascending the last row is the last added reading.
    void reachLastResult()
    {
        QFETCH(QString, how);
        const int count = 5004;
        start(true, count - 4);
        QTableView* grid = w().JvDBUGTemp_details;
        clickTitle(grid, 1); // by date: the last row is the latest reading
        clickCell(grid, 1, 1);
        // The model fetches rows as the view scrolls, so fewer than count are loaded before the
        // jump.
        QVERIFY(grid->model()->rowCount() < count); // read as it scrolls
        if (how == u"drag") {
            QScrollBar* bar = grid->verticalScrollBar();
            // Rebuilds the scroll bar's style option so that the style can report where it draws
            // the handle and the groove.
            QStyleOptionSlider opt;
            opt.initFrom(bar);
            opt.subControls = QStyle::SC_All;
            opt.orientation = bar->orientation();
            opt.minimum = bar->minimum();
            opt.maximum = bar->maximum();
            opt.sliderPosition = opt.sliderValue = bar->value();
            opt.singleStep = bar->singleStep();
            opt.pageStep = bar->pageStep();
            const QRect handle = bar->style()->subControlRect(
                QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
            const QRect groove = bar->style()->subControlRect(
                QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, bar);
            // Two pixels past the groove's end, so the drag pushes beyond the range and settles at
            // the maximum.
            const QPoint bottom(handle.center().x(), groove.bottom() + 2);
            QTest::mousePress(bar, Qt::LeftButton, {}, handle.center());
            // Passing through a midpoint makes the press, move and release a drag rather than a
            // jump.
            QTest::mouseMove(bar, (handle.center() + bottom) / 2);
            QTest::mouseMove(bar, bottom);
            QTest::mouseRelease(bar, Qt::LeftButton, {}, bottom);
            QCOMPARE(grid->model()->rowCount(), count);
            QCOMPARE(bar->value(), bar->maximum());
            // The row under the viewport's bottom edge is the last reading, so the view really
            // scrolled to the end.
            QCOMPARE(grid->rowAt(grid->viewport()->height() - 2), count - 1);
        } else {
            // Plain End and Ctrl+End are both expected to move to the last row.
            QTest::keyClick(
                grid, Qt::Key_End, how == u"End" ? Qt::NoModifier : Qt::ControlModifier);
            QCOMPARE(grid->model()->rowCount(), count);
            QCOMPARE(grid->currentIndex().row(), count - 1);
            QCOMPARE(w().store().FDQWyniki.currentRow(), count - 1);
            // The added readings carry DANE3 = i for i from 0 to 4999. The last one therefore
            // holds 4999, which is count - 5.
            QCOMPARE(w().store().FDQWyniki.fieldValue(QStringLiteral("DANE3")).toInt(), count - 5);
            // The new current cell must lie inside the viewport, not merely be selected.
            QVERIFY(grid->visualRect(grid->currentIndex()).intersects(grid->viewport()->rect()));
            // And back to the first row.
            QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
            QCOMPARE(w().store().FDQWyniki.currentRow(), 0);
        }
        QVERIFY(m_errors.isEmpty());
    }

    // The rename dialog opens at the pointer with the current long name filled in. The new name
    // mixes quotes, a semicolon and Polish and Cyrillic letters, and it must come back unchanged
    // from the grid and from the peer.
    void renameAtPointer()
    {
        start();
        QCursor::setPos(QPoint(333, 222));
        QPoint openedAt;
        answer([&] {
            openedAt = m_app->FormEditName.pos();
            QCOMPARE(m_app->FormEditName.Edit1->text(), QStringLiteral("Cold room"));
            m_app->FormEditName.Edit1->setText(QStringLiteral("Chłodnia \"A\"; Склад"));
            QTest::keyClick(m_app->FormEditName.Edit1, Qt::Key_Return);
        });
        // This click returns only after the queued answer has pressed Return in the dialog.
        w().JvBitBtn6->click();
        // The dialog's top-left corner lands exactly on the pointer.
        QCOMPARE(openedAt, QCursor::pos());
        QCOMPARE(w().JvDBUGTempObjects->model()->index(0, 2).data().toString(),
            QStringLiteral("Chłodnia \"A\"; Склад"));

        // Near the screen's corner the dialog stays whole on the screen.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Five pixels inside the bottom-right corner, where a dialog placed at the pointer would
        // overflow the screen.
        QCursor::setPos(screen.bottomRight() - QPoint(5, 5));
        QRect shown;
        answer([&] {
            shown = m_app->FormEditName.frameGeometry();
            // Escape closes without saving, which the peer query below confirms.
            QTest::keyClick(m_app->FormEditName.Edit1, Qt::Key_Escape);
        });
        w().actMyname->trigger();
        // On failure the message prints the dialog's rectangle.
        QVERIFY2(screen.contains(shown),
            qPrintable(QStringLiteral("%1,%2 %3x%4")
                           .arg(shown.x())
                           .arg(shown.y())
                           .arg(shown.width())
                           .arg(shown.height())));
        // The peer still sees the first rename, so it was committed and the cancelled second
        // dialog changed nothing.
        QSqlQuery q(m_peer->connection());
        QVERIFY(
            q.exec(QStringLiteral("select NAZWA_LONG from OBIEKTY where IDOB = 1")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Chłodnia \"A\"; Склад"));
    }

    // Question 1 guards deletion of the marked results and question 2 guards deletion of an
    // object. BitBtn2 cancels and BitBtn1 confirms.
    void deletionsAskFirst()
    {
        start();
        // Sets the current row directly, then marks it without clicking.
        w().store().FDQWyniki.setCurrentRow(1);
        w().lists().toggleResultMark();
        answer([&] { m_app->PytForm.BitBtn2->click(); }); // Cancel
        w().JvBitBtn8->click();
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI where IDOB = 1")), 4);
        answer([&] {
            QCOMPARE(m_app->PytForm.NumerKomunikatu, 1);
            m_app->PytForm.BitBtn1->click();
        });
        w().JvBitBtn8->click();
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI where IDOB = 1")), 3);

        answer([&] {
            QCOMPARE(m_app->PytForm.NumerKomunikatu, 2);
            m_app->PytForm.BitBtn1->click();
        });
        // Deleting the current object, object 1, also removes all its results.
        w().JvBitBtn7->click();
        QCOMPARE(peerInt(QStringLiteral("select count(*) from OBIEKTY")), 1);
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI where IDOB = 1")), 0);
        QCOMPARE(w().JvDBUGTempObjects->model()->rowCount(), 1);
        // Object 2 becomes current, so its single reading fills the result list.
        QCOMPARE(w().JvDBUGTemp_details->model()->rowCount(), 1); // Probe 2's result
        QVERIFY(m_errors.isEmpty());
    }

    // Writes a language file whose entries 12 to 14 give the three "no object" messages. No
    // objects are seeded, so each of the three actions reports an error.
    void emptyListSaysThereIsNoObject()
    {
        // A language whose file words the three messages.
        QFile polish(m_file->folder() + QStringLiteral("/pl.lng"));
        QVERIFY(polish.open(QIODevice::WriteOnly));
        polish.write(
            QStringLiteral("LANGUAGE_FILE\nLanguage = Polski\nISOCode = pl\n"
                           "[DesignedLexicon1]\n12 = Brak obiektu do zmiany nazwy.\n"
                           "13 = Brak obiektu do usunięcia.\n14 = Brak obiektu do limitów.\n")
                .toUtf8());
        polish.close();
        start(false);
        w().actMyname->trigger();
        w().actDelObject->trigger();
        w().actLimits->trigger();
        QCOMPARE(m_errors,
            QStringList({ QStringLiteral("There is no object to rename: the object list is empty."),
                QStringLiteral("There is no object to delete: the object list is empty."),
                QStringLiteral(
                    "There is no object to set limits for: the object list is empty.") }));
        // None of the three actions created an object.
        QCOMPARE(peerInt(QStringLiteral("select count(*) from OBIEKTY")), 0);
        // Mark-all on the empty result list sends IDDX 0 and raises nothing.
        clickTitle(w().JvDBUGTemp_details, 0);
        QCOMPARE(m_errors.size(), 3);

        m_errors.clear();
        // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the
        // signal is emitted by hand to run the language change.
        w().LangFlagsCombo1->setCurrentIndex(1);
        emit w().LangFlagsCombo1->activated(1);
        w().actMyname->trigger();
        w().actDelObject->trigger();
        w().actLimits->trigger();
        QCOMPARE(m_errors,
            QStringList({ QStringLiteral("Brak obiektu do zmiany nazwy."),
                QStringLiteral("Brak obiektu do usunięcia."),
                QStringLiteral("Brak obiektu do limitów.") }));
    }

    // A range of only 3 May marks object 2's single reading and also marks object 2 itself, in the
    // table and in the grid.
    void markByDate()
    {
        start();
        w().dtpDataOd->setDate(QDate(2024, 5, 3));
        w().dtpDataDo->setDate(QDate(2024, 5, 3));
        w().btnSelectDate->click();
        QCOMPARE(peerInt(QStringLiteral("select count(*) from WYNIKI where REZI1 = 1")), 1);
        QCOMPARE(peerInt(QStringLiteral("select REZI2 from OBIEKTY where IDOB = 2")), 1);
        QCOMPARE(w().JvDBUGTempObjects->model()->index(1, 0).data(Qt::CheckStateRole).toInt(),
            int(Qt::Checked));
    }
};

QTEST_MAIN(TstLists)
#include "tst_lists.moc"
