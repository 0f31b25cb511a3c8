/*
 * Checks the contact dialog TFormKontakt against its designed geometry, pictures and frame
 * colours, and checks its behaviour through two callbacks handed to its constructor. One callback
 * returns the current language number; the other receives each URL the dialog wants to open and
 * returns whether opening worked. The fixture records every requested URL in opened and lets each
 * test set language and openable before or during a showing. Because exec blocks until the dialog
 * closes, each test registers its checks and closing clicks through whenShown first and asserts on
 * the captured values afterwards. Language numbers 0 to 6 pick text variants and web sites, and
 * only 1 gives the domestic variant.
 */
#include "DialogTestSupport.h"

#include "dialogs/DialogLook.h"
#include "dialogs/ModalResult.h"
#include "dialogs/UnKontakt.h"

#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUrl>

using namespace DialogTest;

class TestFormKontakt : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function, so each one starts with language 0, a working opener, an
    // empty record and a new dialog. The form is parented to mainWindow and is not deleted on its
    // own; cleanup relies on Qt's parent ownership to destroy it.
    void init()
    {
        language = 0;
        openable = true;
        opened.clear();
        mainWindow = std::make_unique<QWidget>();
        placeMainWindow(*mainWindow);
        // The lambdas capture this, so they read language and openable at the moment of each call.
        // A test can change either value while the dialog is up, and the form sees the new value.
        form = new TFormKontakt(
            mainWindow.get(), [this] { return language; },
            [this](const QUrl& url) {
                opened.append(url);
                return openable;
            });
    }
    void cleanup() { mainWindow.reset(); }

    // Pins the designed layout: a 353×368 frameless window whose client area sits inside a 3-pixel
    // border, and a bold 16-pixel font. It also fixes eight pictures and seven text labels at set
    // places, and a pointing-hand cursor on every label that acts as a link.
    void layoutAsDesigned()
    {
        QCOMPARE(form->objectName(), QStringLiteral("FormKontakt"));
        QCOMPARE(form->size(), QSize(353, 368)); // 347 x 362 inside a 3-pixel border
        QCOMPARE(form->ClientArea->geometry(), QRect(3, 3, 347, 362));
        QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(form->font().pixelSize(), 16);
        QVERIFY(form->font().bold());
        const QList<QPair<QString, QRect>> pictures {
            { QStringLiteral("imgPL"), QRect(65, 16, 210, 42) },
            { QStringLiteral("Image7"), QRect(65, 141, 18, 18) },
            { QStringLiteral("Image3"), QRect(234, 142, 23, 18) },
            { QStringLiteral("Image6"), QRect(160, 206, 26, 18) },
            { QStringLiteral("Image4"), QRect(90, 273, 25, 25) },
            { QStringLiteral("Image5"), QRect(135, 273, 25, 25) },
            { QStringLiteral("Image8"), QRect(181, 273, 25, 25) },
            { QStringLiteral("Image1"), QRect(226, 273, 25, 25) },
        };
        // Each picture must exist by object name, sit at its rect and carry a non-null pixmap. The
        // name goes to QVERIFY2 so that a failure says which picture it was.
        for (const auto& [name, geometry] : pictures) {
            const auto* picture = form->findChild<QLabel*>(name);
            QVERIFY2(picture, qPrintable(name));
            QCOMPARE(picture->geometry(), geometry);
            QVERIFY2(!picture->pixmap().isNull(), qPrintable(name));
        }
        // Only the top-left corner is fixed for these texts; widths are checked below for the two
        // address labels only. The domestic and international pairs sit almost on the same spot
        // because only one of each pair is shown at a time.
        const QList<QPair<QString, QPoint>> texts {
            { QStringLiteral("LabelPL"), QPoint(12, 80) },
            { QStringLiteral("LabelINT"), QPoint(12, 79) },
            { QStringLiteral("LabelPLtel"), QPoint(32, 174) },
            { QStringLiteral("LabelINTtel"), QPoint(8, 174) },
            { QStringLiteral("Label3pl"), QPoint(201, 173) },
            { QStringLiteral("Label3int"), QPoint(192, 173) },
            { QStringLiteral("Label4"), QPoint(82, 237) },
        };
        for (const auto& [name, place] : texts) {
            const auto* label = form->findChild<QLabel*>(name);
            QVERIFY2(label, qPrintable(name));
            QCOMPARE(label->pos(), place);
            QVERIFY2(!label->text().isEmpty(), qPrintable(name));
            // Everything fits inside the frame.
            QVERIFY2(label->geometry().right() < 345, qPrintable(name));
        }
        QCOMPARE(form->LabelPL->width(), 327);
        QCOMPARE(form->LabelINT->width(), 327);
        QCOMPARE(form->BitBtn1->geometry(), QRect(90, 308, 161, 40));
        QCOMPARE(form->BitBtn1->text(), QStringLiteral("OK"));
        QCOMPARE(form->Shape1->geometry(), QRect(0, 0, 347, 362));
        // Every link target, whether picture or text, shows the pointing-hand cursor. The plain
        // pictures and texts that picturesAndTextsDoNotOpen clicks are left out of this list.
        for (QLabel* clickable : std::initializer_list<QLabel*> { form->Image3, form->Label3pl,
                 form->Label3int, form->Image6, form->Label4, form->Image4, form->Image5,
                 form->Image8, form->Image1 })
            QCOMPARE(clickable->cursor().shape(), Qt::PointingHandCursor);
    }

    // One row per language number, with whether it shows the domestic set of labels; only number
    // 1, the Polish row, does.
    void variants_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("domestic");
        QTest::newRow("English") << 0 << false;
        QTest::newRow("Polish") << 1 << true;
        QTest::newRow("German") << 2 << false;
        QTest::newRow("French") << 3 << false;
        QTest::newRow("Spanish") << 4 << false;
        QTest::newRow("Russian") << 5 << false;
        QTest::newRow("Italian") << 6 << false;
    }

    // Checks which label set is visible for each language and the shape of the shown address,
    // phone and domain. It also checks that the dialog is centred on the main window and that
    // merely showing it opens nothing.
    void variants()
    {
        QFETCH(int, number);
        QFETCH(bool, domestic);
        // The variants follow the language of the moment of showing, not of construction.
        language = domestic ? 0 : 1;
        // Example: the Polish row first shows the dialog with language 0 and then with 1. A label
        // set fixed at the first showing would fail the visibility checks.
        showAndClose();
        language = number;
        QHash<QString, bool> visible;
        QString address, phone, domain;
        bool centred = false;
        whenShown(form, [&] {
            for (const char* name : { "LabelPL", "LabelPLtel", "Label3pl", "LabelINT",
                     "LabelINTtel", "Label3int", "imgPL" })
                visible[QLatin1String(name)] = form->findChild<QLabel*>(name)->isVisible();
            // Which set is read follows LabelPL's visibility, so the text checks test whatever set
            // is actually shown. The visibility checks separately demand that it is the right set.
            const bool pl = form->LabelPL->isVisible();
            address = (pl ? form->LabelPL : form->LabelINT)->text();
            phone = (pl ? form->LabelPLtel : form->LabelINTtel)->text();
            domain = (pl ? form->Label3pl : form->Label3int)->text();
            centred = centreOf(form->frameGeometry()) == centreOf(mainWindow->frameGeometry());
            shot(*form, QStringLiteral("FormKontakt-%1").arg(number));
            // Closing with OK inside the callback lets exec return mrOk.
            QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        });
        QCOMPARE(form->exec(), int(mrOk));
        QVERIFY(centred);
        QCOMPARE(visible.value("LabelPL"), domestic);
        QCOMPARE(visible.value("LabelPLtel"), domestic);
        QCOMPARE(visible.value("Label3pl"), domestic);
        QCOMPARE(visible.value("LabelINT"), !domestic);
        QCOMPARE(visible.value("LabelINTtel"), !domestic);
        QCOMPARE(visible.value("Label3int"), !domestic);
        // The logo stays visible in every variant.
        QVERIFY(visible.value("imgPL"));

        // The domestic address has two lines (one newline) and the international one three. The
        // international phone carries the prefix and the domestic one does not.
        QCOMPARE(address.count(QLatin1Char('\n')), domestic ? 1 : 2);
        QVERIFY(address.startsWith(QStringLiteral("MERVOWSKI S. A.\n")));
        QCOMPARE(phone.startsWith(QStringLiteral("+48 ")), !domestic);
        QCOMPARE(
            domain, domestic ? QStringLiteral("mervo-pl.test") : QStringLiteral("mervo.example"));
        // Showing and closing never asks the opener for a URL.
        QVERIFY(opened.isEmpty());
    }

    // Maps a language number to its site. Numbers outside 0–6 map to an empty QUrl, meaning
    // nothing is opened.
    void webSiteByLanguage_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("site");
        QTest::newRow("English") << 0 << "https://www.mervo.example/";
        QTest::newRow("Polish") << 1 << "https://www.mervo-pl.test/";
        QTest::newRow("German") << 2 << "https://www.mervo.example/de/";
        QTest::newRow("French") << 3 << "https://www.mervo.example/fr/";
        QTest::newRow("Spanish") << 4 << "https://www.mervo.example/es/";
        QTest::newRow("Russian") << 5 << "https://www.mervo.example/ru/";
        QTest::newRow("Italian gets the international site") << 6 << "https://www.mervo.example/";
        QTest::newRow("unknown number opens nothing") << 7 << "";
        QTest::newRow("negative number opens nothing") << -1 << "";
    }

    void webSiteByLanguage()
    {
        QFETCH(int, number);
        QFETCH(QString, site);
        // webSiteFor is static, so the mapping is checked without showing the dialog. An empty
        // site column stands for QUrl().
        QCOMPARE(TFormKontakt::webSiteFor(number), site.isEmpty() ? QUrl() : QUrl(site));
    }

    // A German user sees the international domain, and a click on it opens the German site.
    void webLinksOpenTheSiteOfTheLanguage_data()
    {
        // clicked is the object name of the label or icon that is pressed. The domain text and the
        // icon next to it must open the same site.
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("site");
        QTest::newRow("German, label") << 2 << "Label3int"
                                       << "https://www.mervo.example/de/";
        QTest::newRow("German, icon") << 2 << "Image3"
                                      << "https://www.mervo.example/de/";
        QTest::newRow("Polish, label") << 1 << "Label3pl"
                                       << "https://www.mervo-pl.test/";
        QTest::newRow("English, label") << 0 << "Label3int"
                                        << "https://www.mervo.example/";
        QTest::newRow("Italian, label") << 6 << "Label3int"
                                        << "https://www.mervo.example/";
        QTest::newRow("Russian, icon") << 5 << "Image3"
                                       << "https://www.mervo.example/ru/";
    }

    // Clicking a domain link calls the opener once with the site for the language, even when the
    // displayed domain is the international one.
    void webLinksOpenTheSiteOfTheLanguage()
    {
        QFETCH(int, number);
        QFETCH(QString, clicked);
        QFETCH(QString, site);
        language = number;
        QString shownDomain;
        whenShown(form, [&] {
            auto* target = form->findChild<QLabel*>(clicked);
            // The clicked target must belong to the variant being shown; for example, Label3int is
            // hidden in the Polish variant.
            QVERIFY(target && target->isVisible());
            shownDomain = form->Label3int->isVisible() ? form->Label3int->text() : QString();
            QTest::mouseClick(target, Qt::LeftButton);
            QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        });
        form->exec();
        QCOMPARE(opened, QList<QUrl> { QUrl(site) });
        // The Polish row clicks Label3pl and Label3int stays hidden, so shownDomain is empty there
        // and is not compared.
        if (number != 1)
            QCOMPARE(shownDomain, QStringLiteral("mervo.example"));
    }

    // The site is chosen at the moment of the click, not when the window opened.
    void languageAskedAgainAtTheClick()
    {
        language = 0;
        whenShown(form, [&] {
            language = 3;
            QTest::mouseClick(form->Label3int, Qt::LeftButton);
            QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        });
        form->exec();
        QCOMPARE(opened, QList<QUrl> { QUrl(QStringLiteral("https://www.mervo.example/fr/")) });
    }

    // Mail and social links, each reached by its label or its icon. These addresses do not depend
    // on the language.
    void otherLinks_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("address");
        QTest::newRow("mail label") << "Label4"
                                    << "mailto:info@mervo.example";
        QTest::newRow("mail icon") << "Image6"
                                   << "mailto:info@mervo.example";
        QTest::newRow("Facebook") << "Image4"
                                  << "https://facebook.example/mervo";
        QTest::newRow("LinkedIn") << "Image5"
                                  << "https://linkedin.example/company/mervo";
        QTest::newRow("YouTube") << "Image8"
                                 << "https://youtube.example/@mervo";
        QTest::newRow("Instagram") << "Image1"
                                   << "https://instagram.example/mervo";
    }

    void otherLinks()
    {
        QFETCH(QString, clicked);
        QFETCH(QString, address);
        // Runs once with the domestic variant (1) and once with an international one (2), clearing
        // opened between passes. This shows that the same address opens in both.
        for (int number : { 1, 2 }) {
            language = number;
            opened.clear();
            whenShown(form, [&] {
                QTest::mouseClick(form->findChild<QLabel*>(clicked), Qt::LeftButton);
                QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
            });
            form->exec();
            QCOMPARE(opened, QList<QUrl> { QUrl(address) });
        }
    }

    // When the opener reports failure, the dialog shows a message that ends in the address. The
    // web-site row presses the box's CopyAddress button and expects the address on the clipboard.
    // The mail row presses OK and expects the clipboard unchanged.
    void addressNothingOpensIsOfferedForCopying_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("copy");
        QTest::newRow("web site, copied") << "Label3int"
                                          << "https://www.mervo.example/de/" << true;
        QTest::newRow("mail, only read") << "Label4"
                                         << "info@mervo.example" << false;
    }

    void addressNothingOpensIsOfferedForCopying()
    {
        QFETCH(QString, clicked);
        QFETCH(QString, address);
        QFETCH(bool, copy);
        // Language 2 makes the web-site row's address the German site.
        language = 2;
        // With openable false the recording opener returns failure, which is what brings up the
        // message box.
        openable = false;
        // The words come from the language; the address itself is shown as it is.
        form->openFailedText = QStringLiteral("Kein Programm öffnet diese Adresse.");
        form->copyAddressText = QStringLiteral("Adresse kopieren");
        // Seeding the clipboard with a known text tells a copy apart from no change.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QString shown;
        whenShown(form, [&] {
            // The label click below opens a modal box and does not return until that box closes.
            // The box is therefore handled from a zero-delay timer queued beforehand, which fires
            // inside the box's own event loop.
            QTimer::singleShot(0, form, [&] {
                // The box is found as the active modal widget because it sits above the contact
                // dialog.
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                shown = box->text();
                auto* button = box->findChild<QPushButton*>(QStringLiteral("CopyAddress"));
                QVERIFY(button);
                QCOMPARE(button->text(), QStringLiteral("Adresse kopieren"));
                if (copy)
                    button->click();
                else
                    box->button(QMessageBox::Ok)->click();
            });
            QTest::mouseClick(form->findChild<QLabel*>(clicked), Qt::LeftButton);
            QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        });
        QCOMPARE(form->exec(), int(mrOk));
        // The opener is asked exactly once even though it fails; the dialog does not retry.
        QCOMPARE(opened.size(), 1);
        QVERIFY2(shown.startsWith(QStringLiteral("Kein Programm öffnet diese Adresse.")),
            qPrintable(shown));
        // For mail the row expects the bare address, without the mailto: scheme, at the end of the
        // text.
        QVERIFY2(shown.endsWith(address), qPrintable(shown));
        QCOMPARE(QGuiApplication::clipboard()->text(), copy ? address : QStringLiteral("before"));
    }

    // Clicks on the logo, the international address and phone texts and the Image7 picture must
    // not call the opener.
    void picturesAndTextsDoNotOpen()
    {
        whenShown(form, [&] {
            for (QLabel* label : { form->imgPL, form->LabelINT, form->LabelINTtel, form->Image7 })
                QTest::mouseClick(label, Qt::LeftButton);
            QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        });
        form->exec();
        QVERIFY(opened.isEmpty());
    }

    // Enter acts as OK and Escape as Cancel, starting from whatever widget holds the focus.
    void closing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("Enter presses OK") << int(Qt::Key_Return) << int(mrOk);
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(mrCancel);
    }

    void closing()
    {
        QFETCH(int, key);
        QFETCH(int, expected);
        whenShown(form, [&] { QTest::keyClick(form->focusWidget(), Qt::Key(key)); });
        QCOMPARE(form->exec(), expected);
    }

    // Grabs the logo after a Polish showing and after a Russian showing and requires the two
    // images to be identical, so the logo is not swapped per language.
    void logoLooksTheSameInEveryLanguage()
    {
        language = 1;
        showAndClose();
        const QImage polish = form->imgPL->grab().toImage();
        language = 5;
        showAndClose();
        QCOMPARE(form->imgPL->grab().toImage(), polish);
        // And it is a real drawing, not an empty picture.
        QVERIFY(polish.pixelColor(21, 21) != polish.pixelColor(208, 2));
    }

    // Columns 0–2 are the 3-pixel outer border and columns 3–4 the outline at the client area's
    // edge. (6,300) lies inside, and (352,367) is the bottom-right border pixel of the 353×368
    // window.
    void frameLooksAsDesigned()
    {
        const QImage image = shot(*form, QStringLiteral("FormKontakt"));
        QCOMPARE(pixel(image, 0, 0), QColor(225, 241, 251));
        QCOMPARE(pixel(image, 2, 100), QColor(225, 241, 251));
        QCOMPARE(pixel(image, 3, 100), QColor(128, 64, 64));
        QCOMPARE(pixel(image, 4, 100), QColor(128, 64, 64));
        QCOMPARE(pixel(image, 6, 300), QColor(237, 237, 237));
        QCOMPARE(pixel(image, 352, 367), QColor(225, 241, 251));
    }

private:
    // Shows the dialog and closes it with OK, giving it a previous showing before the one under
    // test.
    void showAndClose()
    {
        whenShown(form, [&] { QTest::mouseClick(form->BitBtn1, Qt::LeftButton); });
        form->exec();
    }

    // Returned by the language callback; tests set it before or during a showing.
    int language = 0;
    // Returned by the open callback as its success flag.
    bool openable = true;
    // Every URL the dialog handed to the open callback, in order.
    QList<QUrl> opened;
    std::unique_ptr<QWidget> mainWindow;
    TFormKontakt* form = nullptr;
};

QTEST_MAIN(TestFormKontakt)
#include "tst_formkontakt.moc"
