// Printing and saving the chart through the report engine: the chart template beside the
// executable, the chart drawn into "PictureChart", the JPEG picture read back, the print
// dialog, and a missing template.
#include "ChartFixture.h"
#include "dialogs/DialogTestSupport.h"

#include "output/chart/JpegExport.h"
#include "output/chart/TemperatureChart.h"
#include "output/chart/UnChart.h"
#include "output/report/ReportEngine.h"

#include <QFileDialog>
#include <QImageReader>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Folder the build passes in as THUL_BIN_DIR; init copies the MervTHUL* files from it, so the
// tests never change the installed files themselves.
const QString InstalledFolder = QStringLiteral(THUL_BIN_DIR);
// Time of the first reading; fillWithData places the readings 1800 s (half an hour) apart from
// here.
const QDateTime Start(QDate(2024, 1, 10), QTime(8, 0));

// The image is filled white before drawing, so pixels the picture does not paint are white and not
// uninitialised QImage memory, which would upset the colour and blue counts.
QImage render(const QPicture& picture)
{
    QImage image(picture.boundingRect().size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.drawPicture(0, 0, picture);
    return image;
}

// Samples every second pixel in each direction, bottom and right edges included. Masking with
// 0xf0f0f0 drops alpha and keeps the top four bits of each channel, so near shades from JPEG noise
// or antialiasing count once: 0x123456 and 0x1f3a5c both become 0x103050.
int colours(const QImage& image, const QRect& area)
{
    QSet<QRgb> seen;
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2)
            seen.insert(image.pixel(x, y) & 0xf0f0f0);
    }
    return int(seen.size());
}

// Counts strongly blue pixels, blue above 170 with red and green below 90: (40, 60, 200) counts,
// (100, 60, 200) does not. The print test treats these as the drawn curve.
int bluePixels(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.blue() > 170 && c.red() < 90 && c.green() < 90;
        }
    }
    return n;
}

// Counts dark pixels, gray below 80, over every pixel of the area; the print test compares these
// counts to judge text size.
int inked(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(image.pixel(x, y)) < 80;
    }
    return n;
}

// Runs action on the next modal dialog of type T once it shows.
template <typename T> void whenModal(std::function<void(T*)> action)
{
    // Polling is needed because the click that opens the dialog blocks in its exec call; a timer
    // started beforehand keeps firing inside the dialog's own event loop. The timer has no parent
    // and deletes itself once it has found the dialog.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        // qobject_cast gives null for a modal widget of another type, so the poll waits until a
        // visible T is the active modal widget.
        if (!dialog || !dialog->isVisible())
            return;
        // Stopping first keeps the timer from firing again while the action or the closing dialog
        // runs the event loop.
        poll->stop();
        poll->deleteLater();
        action(dialog);
        // If the action left the dialog open, done(-1) ends its exec so the click returns and the
        // test does not hang.
        if (dialog->isVisible())
            dialog->done(-1);
    });
    poll->start();
}

}

// Every test gets a new database, program folder, output folder, main window, form and report
// engine from init, and cleanup drops them all.
class TstChartPrint : public QObject {
    Q_OBJECT

    std::unique_ptr<ChartFixture> m_db;
    // Stands for the program folder and holds copies of the installed MervTHUL* files, so a test
    // may delete or edit the template.
    std::unique_ptr<QTemporaryDir> m_program;
    // Receives the JPEG, PDF and PNG files the tests write; it is removed with its contents after
    // each test.
    std::unique_ptr<QTemporaryDir> m_out;
    // Parent window of the form.
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<TWykresForm> m_form;
    std::unique_ptr<ReportEngine> m_engine;

    // The trailing slash matters: missingTemplate expects the template path to be this folder's
    // MervTHULchart.fr3.
    QString programPath() const { return m_program->path() + QLatin1Char('/'); }

    // One object "T5" with 96 readings 30 minutes apart, 48 hours from 08:00 on 10 Jan; 18 + 4
    // sin(i/6) passes over more than a full period, so values reach both near 14 and near 22. The
    // object list is refreshed before the chart is filled from store entry 0 with "Temperature".
    void fillWithData()
    {
        const int o = m_db->addObject(QStringLiteral("T5"), QStringLiteral("Warehouse"));
        QVector<ChartFixture::Reading> r;
        for (int i = 0; i < 96; ++i)
            r.append({ Start.addSecs(1800 * i), 18 + 4 * std::sin(i / 6.0), 1 });
        QVERIFY(m_db->addReadings(o, r));
        m_db->lists->RefreshObjects(QString());
        m_form->fillChart(*m_db->store, 0, QStringLiteral("Temperature"));
    }

private slots:
    // The C locale gives a dot as the decimal separator in any number the code formats during the
    // tests.
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        QVERIFY2(QFile::exists(InstalledFolder + QStringLiteral("/MervTHULchart.fr3")),
            "the build installs the chart template beside the executable");
    }

    // Runs before each test; the form is given the engine and the temporary program folder, so
    // every template read comes from the copies.
    void init()
    {
        m_db = std::make_unique<ChartFixture>();
        QVERIFY(m_db->isValid());
        // The program folder: the installed templates and logo, copied so a test may remove one.
        m_program = std::make_unique<QTemporaryDir>();
        m_out = std::make_unique<QTemporaryDir>();
        QDir installed(InstalledFolder);
        // Copies every file whose name starts with MervTHUL, not only the chart template; a failed
        // copy fails the test.
        for (const QString& f : installed.entryList({ QStringLiteral("MervTHUL*") }, QDir::Files))
            QVERIFY(QFile::copy(installed.filePath(f), m_program->filePath(f)));
        m_main = std::make_unique<QWidget>();
        DialogTest::placeMainWindow(*m_main);
        m_form = std::make_unique<TWykresForm>(m_main.get());
        m_engine = std::make_unique<ReportEngine>();
        // Pins the engine's clock, so whatever the engine prints from it is the same on every run.
        m_engine->setClock([] { return QDateTime(QDate(2024, 3, 9), QTime(8, 30, 15)); });
        m_form->setReport(m_engine.get(), programPath());
    }

    // The form goes first: it was created with m_main as its Qt parent and holds the engine, so
    // deleting the main window or the engine before it would leave it with a dead parent or
    // engine.
    void cleanup()
    {
        m_form.reset();
        m_engine.reset();
        m_main.reset();
        m_out.reset();
        m_program.reset();
        m_db.reset();
    }

    // Loads the template the form would use and looks through all bands for a picture object with
    // the name the form fills.
    void templateHoldsThePictureObject()
    {
        m_engine->loadFromFile(m_form->chartTemplatePath());
        const ReportTemplate& t = m_engine->design();
        QVERIFY(t.page.width > t.page.height); // landscape
        bool found = false;
        for (const ReportBand& b : t.bands) {
            for (const ReportObject& o : b.objects)
                found |= o.name == TWykresForm::PictureObjectName
                    && o.type == ReportObject::Type::Picture;
        }
        QVERIFY(found);
    }

    // Only the first row expects a picture; the others differ by letter case, by name, or by being
    // a memo.
    void beforePrint_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isPicture");
        QTest::addColumn<bool>("filled");
        QTest::newRow("PictureChart") << QStringLiteral("PictureChart") << true << true;
        QTest::newRow("name compared case-sensitively")
            << QStringLiteral("picturechart") << true << false;
        QTest::newRow("other picture") << QStringLiteral("Picture1") << true << false;
        QTest::newRow("a memo of that name") << QStringLiteral("PictureChart") << false << false;
    }

    // Only the picture object named "PictureChart" gets the chart, at the object's size in
    // 1/96 inch.
    void beforePrint()
    {
        QFETCH(QString, name);
        QFETCH(bool, isPicture);
        QFETCH(bool, filled);
        fillWithData();
        ReportObject o;
        o.name = name;
        o.type = isPicture ? ReportObject::Type::Picture : ReportObject::Type::Memo;
        // The rect is in millimetres: 200 mm x 96 / 25.4 is about 755.9, so 756 px, and 110.1 mm
        // gives about 416.1, so 416 px, as checked below.
        o.rect = QRectF(0, 24, 200, 110.1);
        m_form->frxReport1BeforePrint(o);
        // o.picture is a std::variant; get_if gives null when it does not hold a QPicture, which
        // is the "not filled" case.
        const QPicture* picture = std::get_if<QPicture>(&o.picture);
        QCOMPARE(picture != nullptr, filled);
        if (!picture)
            return;
        QCOMPARE(picture->boundingRect(), QRect(0, 0, 756, 416));
        const QImage image = render(*picture);
        // More than 20 colour buckets and 300 strongly blue pixels show a drawn chart rather than
        // an empty or single-colour box.
        QVERIFY(colours(image, image.rect()) > 20);
        QVERIFY(bluePixels(image, image.rect()) > 300);
    }

    // The picture shows the current view: a zoomed chart draws differently, and after the
    // reset button it draws as it opened.
    void pictureFollowsTheView()
    {
        // The two button clicks must change the view so that the picture differs, and BitBtn4 must
        // bring back the opening picture pixel for pixel.
        fillWithData();
        const QImage opening = render(m_form->chartPicture(QSize(600, 340)));
        m_form->BitBtn2->click();
        m_form->BitBtn5->click();
        const QImage zoomed = render(m_form->chartPicture(QSize(600, 340)));
        QVERIFY(zoomed != opening);
        m_form->BitBtn4->click();
        QCOMPARE(render(m_form->chartPicture(QSize(600, 340))), opening);
        // Drawing the picture leaves the window's view alone.
        const AxisRange view = m_form->chart()->valueView();
        // Drawing at another size and aspect must not change the window's value view, which is
        // compared before and after.
        m_form->chartPicture(QSize(1000, 300));
        QCOMPARE(m_form->chart()->valueView(), view);
    }

    // The JPEG holds the whole template page with the chart in its picture object.
    void exportJpeg()
    {
        fillWithData();
        m_form->jpegFileName = m_out->filePath(QStringLiteral("chart.jpg"));
        // With true, PrintChart writes the page to jpegFileName; the checks below read that file
        // back.
        m_form->PrintChart(true);

        QImageReader reader(m_form->jpegFileName);
        // QImageReader detects the format from the file's contents, not from the ".jpg" name.
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage page = reader.read();
        QVERIFY(!page.isNull());
        // A4 landscape at 96 dpi.
        QCOMPARE(page.size(), QSize(1123, 794));
        // PictureChart: 10 mm + (0, 24) mm, 277 x 158 mm.
        const double k = 96 / 25.4;
        // k is pixels per mm. Top left 10 mm and 34 mm gives (37.8, 128.5), rounded to (38, 129);
        // 277 x 158 mm gives 1047 x 597 px.
        const QRect chartArea(QPointF(10 * k, 34 * k).toPoint(), QSizeF(277 * k, 158 * k).toSize());
        QVERIFY2(
            colours(page, chartArea) > 40, qPrintable(QString::number(colours(page, chartArea))));
        QVERIFY(bluePixels(page, chartArea) > 1000);
        // Above the chart (the names) and outside it (margins) the page is not blank either.
        QVERIFY(
            colours(page, QRect(QPointF(10 * k, 24 * k).toPoint(), QSizeF(120 * k, 8 * k).toSize()))
            > 3);
        // (5, 5) lies in the page margin; lightness above 245 allows for JPEG noise on white.
        QVERIFY(page.pixelColor(5, 5).lightness() > 245);

        // With THUL_SHOTS set, the picture is kept there for a look by eye.
        const QString shots = qEnvironmentVariable("THUL_SHOTS");
        // The old copy is removed first because QFile::copy does not overwrite an existing file.
        if (!shots.isEmpty() && QDir().mkpath(shots)) {
            QFile::remove(QDir(shots).filePath(QStringLiteral("chart-export.jpg")));
            QFile::copy(
                m_form->jpegFileName, QDir(shots).filePath(QStringLiteral("chart-export.jpg")));
        }
    }

    // The target file already exists and holds plain text; the export must replace it with a JPEG.
    void exportReplacesAnExistingFile()
    {
        fillWithData();
        const QString path = m_out->filePath(QStringLiteral("old.jpg"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a picture");
        }
        m_form->jpegFileName = path;
        m_form->PrintChart(true);
        // The format comes from the contents, so an untouched text file would fail this check.
        QCOMPARE(QImageReader(path).format(), QByteArray("jpeg"));
    }

    // A name without an extension gets ".jpg"; one that already ends in ".jpg" is written as
    // typed.
    void exportThroughTheDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << QStringLiteral("kitchen") << QStringLiteral("kitchen.jpg");
        QTest::newRow(".jpg") << QStringLiteral("cellar.jpg") << QStringLiteral("cellar.jpg");
    }

    // "Export to picture": the save dialog, ".jpg" added when missing, the name offered again.
    void exportThroughTheDialog()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        fillWithData();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Runs once the save dialog shows: it points the dialog at the output folder, selects the
        // typed name and accepts.
        DialogTest::whenShown(m_form->SavePictureDialog1, [&] {
            m_form->SavePictureDialog1->setDirectory(m_out->path());
            m_form->SavePictureDialog1->selectFile(m_out->filePath(typed));
            QMetaObject::invokeMethod(m_form->SavePictureDialog1, "accept");
        });
        QTest::mouseClick(m_form->BitBtn1, Qt::LeftButton);
        const QString path = m_out->filePath(written);
        // The form keeps the full path with the suffix added; the second round checks that this
        // name is offered again.
        QCOMPARE(m_form->jpegFileName, path);
        QVERIFY(!QImage(path).isNull());
        QVERIFY(m_form->isVisible());

        // The second time the dialog offers the last name; cancelling writes nothing.
        QVERIFY(QFile::remove(path));
        QString offered;
        DialogTest::whenShown(m_form->SavePictureDialog1, [&] {
            // The dialog is read before reject, so the captured name is the one it opened with.
            offered = m_form->SavePictureDialog1->selectedFiles().value(0);
            m_form->SavePictureDialog1->reject();
        });
        m_form->BitBtn1->click();
        QCOMPARE(offered, path);
        QVERIFY(!QFile::exists(path));
    }

    // The last two rows show that only a missing extension adds ".jpg": ".jpeg" stays, and a dot
    // in a folder name does not count as an extension.
    void jpgSuffix_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QStringLiteral("/tmp/a") << QStringLiteral("/tmp/a.jpg");
        QTest::newRow("jpg") << QStringLiteral("/tmp/a.jpg") << QStringLiteral("/tmp/a.jpg");
        QTest::newRow("other kept")
            << QStringLiteral("/tmp/a.jpeg") << QStringLiteral("/tmp/a.jpeg");
        QTest::newRow("dotted folder")
            << QStringLiteral("/tmp/v1.2/a") << QStringLiteral("/tmp/v1.2/a.jpg");
    }

    void jpgSuffix()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QCOMPARE(TWykresForm::withJpgSuffix(typed), expected);
    }

    // "Print chart" goes through the print dialog; here the printer writes a PDF file.
    void printThroughTheDialog()
    {
        fillWithData();
        const QString pdf = m_out->filePath(QStringLiteral("printed.pdf"));
        // PDF output turns the printout into a file the test can check.
        m_form->printer().setOutputFormat(QPrinter::PdfFormat);
        m_form->printer().setOutputFileName(pdf);

        // Cancelling the print dialog must write no file.
        whenModal<QPrintDialog>([](QPrintDialog* d) { d->reject(); });
        m_form->btnPrint->click();
        QVERIFY(!QFile::exists(pdf));

        whenModal<QPrintDialog>([](QPrintDialog* d) { d->accept(); });
        m_form->btnPrint->click();
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        QVERIFY(content.startsWith("%PDF"));
        // Besides the "%PDF" header, more than 5000 bytes asks for a page with content.
        QVERIFY(content.size() > 5000);
    }

    // "Print chart" on a printer of high resolution (a PDF file here, rasterised again): the
    // page shows the chart as the picture export does, the curve in the plot area and the
    // title at its size, not an empty box or giant letters.
    void printedPageShowsTheChart()
    {
        fillWithData();
        // The same view change is made before both the export and the print, so the two pages can
        // be compared.
        m_form->BitBtn2->click();
        m_form->jpegFileName = m_out->filePath(QStringLiteral("same.jpg"));
        m_form->PrintChart(true);
        const QImage exported(m_form->jpegFileName);
        QVERIFY(!exported.isNull());

        const QString pdf = m_out->filePath(QStringLiteral("printed.pdf"));
        m_form->printer().setOutputFormat(QPrinter::PdfFormat);
        m_form->printer().setOutputFileName(pdf);
        // At 600 dpi or more the printed page is drawn at a very different scale from the 96 dpi
        // export, which is what this test compares.
        QVERIFY(m_form->printer().resolution() >= 600);
        whenModal<QPrintDialog>([](QPrintDialog* d) { d->accept(); });
        m_form->btnPrint->click();
        QVERIFY(QFile::exists(pdf));

        QProcess raster;
        // pdftoppm at 96 dpi brings the PDF to the export's scale; -singlefile names the output
        // printed.png, with no page number added.
        raster.start(QStringLiteral("pdftoppm"),
            { QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
                QStringLiteral("-singlefile"), pdf, m_out->filePath(QStringLiteral("printed")) });
        // Waits up to 60 s for the rasteriser; if it cannot be run, the test fails here.
        QVERIFY2(raster.waitForFinished(60000), "pdftoppm (poppler-utils) runs");
        QCOMPARE(raster.exitCode(), 0);
        const QImage page(m_out->filePath(QStringLiteral("printed.png")));
        QVERIFY(!page.isNull());
        const QString shots = qEnvironmentVariable("THUL_SHOTS");
        if (!shots.isEmpty() && QDir().mkpath(shots))
            page.save(QDir(shots).filePath(QStringLiteral("chart-printed.png")));
        // The sizes may differ by up to 2 px from rounding between the two routes.
        QVERIFY(std::abs(page.width() - exported.width()) <= 2);
        QVERIFY(std::abs(page.height() - exported.height()) <= 2);

        const double k = 96 / 25.4;
        const QRect chartArea(QPointF(10 * k, 34 * k).toPoint(), QSizeF(277 * k, 158 * k).toSize());
        QVERIFY2(
            colours(page, chartArea) > 40, qPrintable(QString::number(colours(page, chartArea))));
        // The printed blue count must lie within a factor of two of the exported one: with 3000
        // exported, 1501 to 5999 pass.
        const int blue = bluePixels(page, chartArea);
        const int blueExported = bluePixels(exported, chartArea);
        QVERIFY2(blue > 1000 && blue > blueExported / 2 && blue < blueExported * 2,
            qPrintable(
                QStringLiteral("%1 blue pixels printed, %2 exported").arg(blue).arg(blueExported)));
        // Text in the chart (title, legend, labels) as large as in the picture: about as many
        // dark pixels in the same places.
        const int dark = inked(page, chartArea);
        // The same factor of two is applied to dark pixels; letters much smaller or much larger
        // than in the export fall outside it.
        const int darkExported = inked(exported, chartArea);
        QVERIFY2(dark > darkExported / 2 && dark < darkExported * 2,
            qPrintable(
                QStringLiteral("%1 dark pixels printed, %2 exported").arg(dark).arg(darkExported)));
    }

    // A missing template: the general message with the full path and the system's reason;
    // nothing written, and the window stays open.
    void missingTemplate()
    {
        // The template removed is the copy in the temporary program folder.
        fillWithData();
        m_form->show();
        QVERIFY(QFile::remove(m_form->chartTemplatePath()));
        m_form->jpegFileName = m_out->filePath(QStringLiteral("never.jpg"));
        QString message;
        // PrintChart reports the missing template by throwing ThulError; its message is kept for
        // the checks.
        try {
            m_form->PrintChart(true);
        } catch (const ThulError& e) {
            message = e.message();
        }
        // The message must begin with the quoted full path and a space; at least four more
        // characters must follow, the system's reason.
        const QString expected = QStringLiteral("Cannot open file \"%1\". ")
                                     .arg(m_program->filePath(QStringLiteral("MervTHULchart.fr3")));
        QVERIFY2(message.startsWith(expected), qPrintable(message));
        QVERIFY2(message.size() > expected.size() + 3, qPrintable(message));
        QVERIFY(!QFile::exists(m_form->jpegFileName));
        QVERIFY(m_form->isVisible());
        // The engine holds no template after the failed load.
        QVERIFY(m_engine->isEmpty());
    }

    // A template without "PictureChart": the page is written without the chart, no message.
    void templateWithoutPicture()
    {
        // Renames the picture object in the copied template's XML text, so the page keeps
        // everything else.
        fillWithData();
        QFile f(m_form->chartTemplatePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray xml = f.readAll();
        f.close();
        // Only this exact attribute text is replaced; if it were absent, the file would stay
        // unchanged and the blue check would fail.
        xml.replace("name=\"PictureChart\"", "name=\"SomethingElse\"");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xml);
        f.close();

        m_form->jpegFileName = m_out->filePath(QStringLiteral("bare.jpg"));
        m_form->PrintChart(true);
        const QImage page(m_form->jpegFileName);
        QVERIFY(!page.isNull());
        const double k = 96 / 25.4;
        const QRect chartArea(QPointF(10 * k, 34 * k).toPoint(), QSizeF(277 * k, 158 * k).toSize());
        // No strongly blue pixel in the picture's area means the chart was not drawn there.
        QCOMPARE(bluePixels(page, chartArea), 0);
    }

    // The folder does not exist, so writing the JPEG fails and PrintChart throws ReportError.
    void unwritableJpeg()
    {
        fillWithData();
        m_form->jpegFileName = m_out->filePath(QStringLiteral("no/such/folder/x.jpg"));
        QVERIFY_THROWS_EXCEPTION(ReportError, m_form->PrintChart(true));
    }
};

// QTEST_MAIN creates the QApplication the widgets and dialogs need.
QTEST_MAIN(TstChartPrint)
#include "tst_chartprint.moc"
