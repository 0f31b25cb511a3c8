/*
 * Checks the shared dialog look: every SVG picture the dialogs load from resources exists, parses,
 * has its designed default size and renders visibly; a missing picture still yields a transparent
 * pixmap of the asked size; and the dialog font asks for Tahoma first, with DejaVu Sans among its
 * fallbacks.
 */
#include "dialogs/DialogLook.h"

#include <QFile>
#include <QSvgRenderer>
#include <QTest>

class TestDialogLook : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all tests so the ":/icons" paths below can be found.
    void initTestCase() { DialogLook::initResources(); }

    void pictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        // Every icon is drawn at 24 x 24; only the logo has a size of its own.
        const QSize glyph(24, 24);
        for (const char* name : { "ok", "cancel", "report", "pdf", "chart", "export", "edit",
                 "delete", "delete-object", "calendar-mark", "phone", "web", "mail", "facebook",
                 "linkedin", "youtube", "instagram" })
            QTest::newRow(name) << QString::fromLatin1(name) << glyph;
        QTest::newRow("logo") << QStringLiteral("logo") << QSize(210, 42);
    }

    // Every picture the windows ask for is compiled in, valid, and draws something.
    void pictures()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        const QString path = QStringLiteral(":/icons/%1.svg").arg(name);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QSvgRenderer renderer(path);
        QVERIFY(renderer.isValid());
        QCOMPARE(renderer.defaultSize(), size);

        const QImage image = DialogLook::svgPixmap(path, size).toImage();
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += image.pixelColor(x, y).alpha() > 128 ? 1 : 0;
        // More than one pixel in twenty must be mostly opaque: for a 24 x 24 icon that is over 28
        // of its 576 pixels.
        QVERIFY2(opaque > image.width() * image.height() / 20, qPrintable(QString::number(opaque)));
    }

    void missingPictureGivesAnEmptyOneOfTheRightSize()
    {
        const QPixmap pixmap
            = DialogLook::svgPixmap(QStringLiteral(":/icons/none.svg"), { 20, 10 });
        // Compared in logical pixels, so the device pixel ratio does not change the result.
        QCOMPARE(pixmap.deviceIndependentSize().toSize(), QSize(20, 10));
        QCOMPARE(pixmap.toImage().pixelColor(5, 5).alpha(), 0);
    }

    void fontFallsBackFromTahoma()
    {
        const QFont font = DialogLook::font(19);
        QCOMPARE(font.pixelSize(), 19);
        QCOMPARE(font.families().first(), QStringLiteral("Tahoma"));
        QVERIFY(font.families().contains(QStringLiteral("DejaVu Sans")));
        QVERIFY(DialogLook::font(16, true).bold());
    }
};

QTEST_MAIN(TestDialogLook)
#include "tst_dialoglook.moc"
