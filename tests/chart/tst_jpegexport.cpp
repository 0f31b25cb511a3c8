// The report as JPEG pictures: pages one below the other while they fit one picture, one
// picture per page beyond that; every picture read back.
#include "../export/ReportBuilder.h"

#include "output/chart/JpegExport.h"
#include "output/report/ReportEngine.h"

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A4 pages of the measurement report's shape: a heading, 40 result rows and the footer.
PreparedReport reportOf(int pages)
{
    ReportBuilder b;
    for (int p = 1; p <= pages; ++p) {
        b.newPage();
        double y = 10;
        if (p == 1) {
            b.title(y);
            y += 16;
        }
        b.heading(y, QStringLiteral("T%1, Cold store").arg(p));
        y += 17;
        for (int r = 0; r < 40; ++r, y += 6)
            b.result(y, QStringLiteral("10.01.2024 08:%1:00").arg(r, 2, 10, QLatin1Char('0')),
                QStringLiteral("%1°C").arg(p % 30));
        b.footer(p, pages);
    }
    return b.report;
}

// Dark pixels in a part of the picture: text is there.
int inked(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(image.pixel(x, y)) < 100;
    }
    return n;
}

const QSize A4(794, 1123); // at 96 dpi

}

class TstJpegExport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        // One picture of 58 pages is larger than Qt reads by default.
        QImageReader::setAllocationLimit(0);
    }

    void pages_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("files");
        QTest::newRow("one page") << 1 << 1;
        QTest::newRow("three pages, one picture") << 3 << 1;
        QTest::newRow("58 pages still fit") << 58 << 1;
        QTest::newRow("59 pages do not") << 59 << 59;
        QTest::newRow("100 pages") << 100 << 100;
    }

    // Each file a real JPEG picture; a picture per page shows that page, footer included.
    void pages()
    {
        QFETCH(int, pages);
        QFETCH(int, files);
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("report.jpg"));
        const PreparedReport report = reportOf(pages);
        JpegExport::writeJpeg(report, path);

        const QStringList names = JpegExport::fileNames(report, path);
        QCOMPARE(names.size(), files);
        QCOMPARE(names.constFirst(), path);
        if (files > 1)
            QCOMPARE(names.constLast(), out.filePath(QStringLiteral("report_%1.jpg").arg(pages)));
        // Nothing else is written.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), files);

        for (int i : { 0, files / 2, files - 1 }) {
            QImageReader reader(names[i]);
            QCOMPARE(reader.format(), QByteArray("jpeg"));
            const QImage picture = reader.read();
            QVERIFY2(
                !picture.isNull(), qPrintable(names[i] + QLatin1Char(' ') + reader.errorString()));
            QCOMPARE(picture.size(), files == 1 ? QSize(A4.width(), A4.height() * pages) : A4);
            // The footer of the picture's last page, with its page number, and a result row.
            const int top = picture.height() - A4.height();
            const double k = 96 / 25.4;
            const QRect footer(QPointF(165 * k, top + 281 * k).toPoint(),
                QPointF(197 * k, top + 288 * k).toPoint());
            QVERIFY2(inked(picture, footer) > 20, qPrintable(names[i]));
            QVERIFY(inked(picture, QRect(QPointF(11 * k, top + 60 * k).toPoint(), QSize(200, 20)))
                > 20);
            if (files > 1 && i > 0) {
                // Not the same page again: page numbers differ in the footer.
                const QImage first(names[0]);
                QVERIFY(first.copy(footer) != picture.copy(footer));
            }
        }
    }

    void names_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("second");
        QTest::newRow("jpg") << QStringLiteral("/tmp/out/r.jpg")
                             << QStringLiteral("/tmp/out/r_2.jpg");
        QTest::newRow("no extension")
            << QStringLiteral("/tmp/out/r") << QStringLiteral("/tmp/out/r_2");
        QTest::newRow("dotted folder")
            << QStringLiteral("/tmp/v1.2/r") << QStringLiteral("/tmp/v1.2/r_2");
        QTest::newRow("two dots") << QStringLiteral("/tmp/a.b.jpeg")
                                  << QStringLiteral("/tmp/a.b_2.jpeg");
    }

    void names()
    {
        QFETCH(QString, given);
        QFETCH(QString, second);
        const QStringList n = JpegExport::fileNames(reportOf(60), given);
        QCOMPARE(n.size(), 60);
        QCOMPARE(n[0], given);
        QCOMPARE(n[1], second);
    }

    // A file that cannot be written: the error names it and gives a reason.
    void unwritable()
    {
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("no/such/folder/report.jpg"));
        for (int pages : { 2, 70 }) {
            QString message;
            try {
                JpegExport::writeJpeg(reportOf(pages), path);
            } catch (const ReportError& e) {
                message = e.message();
            }
            QVERIFY2(message.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path)),
                qPrintable(message));
            QVERIFY2(!message.contains(QStringLiteral("Unknown error")), qPrintable(message));
            QVERIFY(message.size() > path.size() + 25);
        }
    }
};

QTEST_MAIN(TstJpegExport)
#include "tst_jpegexport.moc"
