/*
 * Builds the contact window: a logo, an address, telephone, web and mail lines, and four social
 * pictures, all at fixed places on a framed client area. The address, telephone and web lines
 * exist twice, a domestic and an international copy, and FormShow makes one copy of each visible
 * according to the language number read through the callback. Clicks on web, mail and social items
 * go through open(), which hands the URL to the opener and, when it returns false, shows a box
 * offering the address for copying. The texts of that box follow the language through
 * addTextSlots.
 */
#include "UnKontakt.h"

#include "DialogLook.h"
#include "ModalResult.h"

#include "localization/ui/TranslationClient.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <array>

namespace {

// The language number that selects the domestic labels in FormShow; every other number, including
// the 0 given without a callback, gets the international ones.
constexpr int polishLanguage = 1;

// The maker's details. They are fictional and live in reserved domains (.example, and .test for
// the Polish site, whose domain has to fit the narrower room beside the telephone number).
namespace Contact {
    const QString company = QStringLiteral("MERVOWSKI S. A.");
    const QString streetTown = QStringLiteral("ul. Przykładowa 7, 30-001 Kraków");
    const QString country = QStringLiteral("Poland");
    const QString phoneDomestic = QStringLiteral("12 000 12 34");
    const QString phoneInternational = QStringLiteral("+48 12 000 12 34");
    const QString domainDomestic = QStringLiteral("mervo-pl.test");
    const QString domainInternational = QStringLiteral("mervo.example");
    const QString mail = QStringLiteral("info@mervo.example");
    const QString facebook = QStringLiteral("https://facebook.example/mervo");
    const QString linkedin = QStringLiteral("https://linkedin.example/company/mervo");
    const QString youtube = QStringLiteral("https://youtube.example/@mervo");
    const QString instagram = QStringLiteral("https://instagram.example/mervo");

    // By language number: English, Polish, German, French, Spanish, Russian, Italian.
    // There is no Italian site; Italian users get the international one.
    const std::array<QString, 7> webSites {
        QStringLiteral("https://www.mervo.example/"),
        QStringLiteral("https://www.mervo-pl.test/"),
        QStringLiteral("https://www.mervo.example/de/"),
        QStringLiteral("https://www.mervo.example/fr/"),
        QStringLiteral("https://www.mervo.example/es/"),
        QStringLiteral("https://www.mervo.example/ru/"),
        QStringLiteral("https://www.mervo.example/"),
    };
}

constexpr QColor windowBorder { 225, 241, 251 };
constexpr QColor shapeFill { 237, 237, 237 };
constexpr QColor shapePen { 128, 64, 64 };

// Draws the SVG at exactly the geometry's size. It returns the same pointer it was given, so a
// caller that created a TClickLabel can cast the result back to that type.
QLabel* picture(QLabel* label, const QString& name, const QRect& geometry, const QString& svg)
{
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setPixmap(DialogLook::svgPixmap(svg, geometry.size()));
    return label;
}

// A template, so one setup serves both QLabel and TClickLabel. Only the position is set here;
// sizeLabels sets the size once the text is known.
template <typename Label> Label* textLabel(QWidget* parent, const QString& name, QPoint place)
{
    auto* label = new Label(parent);
    label->setObjectName(name);
    label->move(place);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}

TFormKontakt::TFormKontakt(QWidget* mainWindow, LanguageNumber languageNumber, UrlOpener opener)
    : QDialog(mainWindow)
    , m_languageNumber(std::move(languageNumber))
    , m_opener(std::move(opener))
{
    // Calling an empty std::function throws, so open() needs an opener in every case: without one
    // from the caller, the desktop's URL handler is used.
    if (!m_opener)
        m_opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    setObjectName(QStringLiteral("FormKontakt"));
    // prepareWindow returns the client widget inside the 3-pixel border, and every child below is
    // placed in that widget's coordinates.
    ClientArea = DialogLook::prepareWindow(this, QSize(347, 362), 3, windowBorder);
    setFont(DialogLook::font(16, true));
    Shape1 = new TShape(ClientArea, shapePen, 2, shapeFill);
    QWidget* client = ClientArea;
    // The contact data reads the same in every language.
    ClientArea->setProperty("untranslated", true);

    imgPL = picture(new QLabel(client), QStringLiteral("imgPL"), QRect(65, 16, 210, 42),
        QStringLiteral(":/icons/logo.svg"));

    // The domestic and international address labels lie almost on top of each other, one pixel
    // apart vertically; FormShow keeps only one of the pair visible.
    LabelPL = textLabel<QLabel>(client, QStringLiteral("LabelPL"), QPoint(12, 80));
    LabelINT = textLabel<QLabel>(client, QStringLiteral("LabelINT"), QPoint(12, 79));
    LabelPL->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LabelINT->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    Image7 = picture(new QLabel(client), QStringLiteral("Image7"), QRect(65, 141, 18, 18),
        QStringLiteral(":/icons/phone.svg"));
    LabelPLtel = textLabel<QLabel>(client, QStringLiteral("LabelPLtel"), QPoint(32, 174));
    LabelINTtel = textLabel<QLabel>(client, QStringLiteral("LabelINTtel"), QPoint(8, 174));

    // The object really is a TClickLabel, so the static_cast back from picture()'s QLabel pointer
    // is valid.
    Image3 = static_cast<TClickLabel*>(picture(new TClickLabel(client), QStringLiteral("Image3"),
        QRect(234, 142, 23, 18), QStringLiteral(":/icons/web.svg")));
    Label3pl = textLabel<TClickLabel>(client, QStringLiteral("Label3pl"), QPoint(201, 173));
    Label3int = textLabel<TClickLabel>(client, QStringLiteral("Label3int"), QPoint(192, 173));

    Image6 = static_cast<TClickLabel*>(picture(new TClickLabel(client), QStringLiteral("Image6"),
        QRect(160, 206, 26, 18), QStringLiteral(":/icons/mail.svg")));
    Label4 = textLabel<TClickLabel>(client, QStringLiteral("Label4"), QPoint(82, 237));
    Label4->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // The four social pictures share the row at y 273 and a 25 x 25 size. Only the left edge and
    // the icon differ: 90, 135, 181 and 226, about 45 pixels apart.
    const auto social = [client](const QString& name, int left, const QString& svg) {
        return static_cast<TClickLabel*>(
            picture(new TClickLabel(client), name, QRect(left, 273, 25, 25), svg));
    };
    Image4 = social(QStringLiteral("Image4"), 90, QStringLiteral(":/icons/facebook.svg"));
    Image5 = social(QStringLiteral("Image5"), 135, QStringLiteral(":/icons/linkedin.svg"));
    Image8 = social(QStringLiteral("Image8"), 181, QStringLiteral(":/icons/youtube.svg"));
    Image1 = social(QStringLiteral("Image1"), 226, QStringLiteral(":/icons/instagram.svg"));

    BitBtn1 = DialogLook::glyphButton(client, QStringLiteral("BitBtn1"),
        QStringLiteral(":/icons/ok.svg"), QRect(90, 308, 161, 40));
    BitBtn1->setDefault(true);
    // OK ends with mrOk. Escape and closing the window go through reject() and end with mrCancel.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(mrOk); });

    // Both web labels and the web icon share one slot. The site therefore depends only on the
    // language number at click time, not on which label was visible.
    connect(Label3pl, &TClickLabel::clicked, this, &TFormKontakt::Label3intClick);
    connect(Label3int, &TClickLabel::clicked, this, &TFormKontakt::Label3intClick);
    connect(Image3, &TClickLabel::clicked, this, &TFormKontakt::Label3intClick);
    // The mail label and the mail icon both start a new mail.
    connect(Label4, &TClickLabel::clicked, this, &TFormKontakt::Label4Click);
    connect(Image6, &TClickLabel::clicked, this, &TFormKontakt::Label4Click);
    connect(Image4, &TClickLabel::clicked, this, &TFormKontakt::Image4Click);
    connect(Image5, &TClickLabel::clicked, this, &TFormKontakt::Image5Click);
    connect(Image8, &TClickLabel::clicked, this, &TFormKontakt::Image8Click);
    connect(Image1, &TClickLabel::clicked, this, &TFormKontakt::Image1Click);

    // The texts are set before FormShow so that visibility and sizes start from the final strings.
    // showEvent repeats both steps, because the language may change between construction and
    // showing.
    applyDesignTexts();
    FormShow();
}

void TFormKontakt::applyDesignTexts()
{
    // Contact data, the same in every language; only the variant shown depends on it.
    LabelPL->setText(Contact::company + u'\n' + Contact::streetTown);
    // The international address adds the country as a third line, so it is one line taller than
    // the domestic one.
    LabelINT->setText(Contact::company + u'\n' + Contact::streetTown + u'\n' + Contact::country);
    LabelPLtel->setText(Contact::phoneDomestic);
    LabelINTtel->setText(Contact::phoneInternational);
    Label3pl->setText(Contact::domainDomestic);
    Label3int->setText(Contact::domainInternational);
    Label4->setText(Contact::mail);
    BitBtn1->setText(QStringLiteral("OK"));
    // sizeHint and adjustSize depend on the text, so sizing has to follow every text change.
    sizeLabels();
}

void TFormKontakt::sizeLabels()
{
    // The addresses keep their width and grow downwards; the other labels fit their text.
    for (QLabel* label : std::initializer_list<QLabel*> { LabelPL, LabelINT })
        label->resize(327, label->sizeHint().height());
    // These labels shrink or grow to fit their text around a fixed left edge.
    for (QLabel* label :
        std::initializer_list<QLabel*> { LabelPLtel, LabelINTtel, Label3pl, Label3int, Label4 })
        label->adjustSize();
}

QUrl TFormKontakt::webSiteFor(int languageNumber)
{
    // Guards the array index. -1, 7 or any other number outside 0..6 gives an empty, invalid QUrl,
    // which Label3intClick then skips.
    if (languageNumber < 0 || languageNumber >= int(Contact::webSites.size()))
        return {};
    // Language numbers 0 and 6 both give the first entry, the international site.
    return QUrl(Contact::webSites[size_t(languageNumber)]);
}

// The mailto: scheme makes the desktop open a new message instead of a page. open() drops it again
// when it has to display the address.
QUrl TFormKontakt::mailAddress() { return QUrl(QStringLiteral("mailto:") + Contact::mail); }

// Without a callback the number is 0, so the window shows the international labels and the site of
// entry 0.
int TFormKontakt::languageNumber() const { return m_languageNumber ? m_languageNumber() : 0; }

void TFormKontakt::FormShow()
{
    // This runs at construction and at every showing, so a language switched while the window was
    // hidden takes effect the next time it appears.
    const bool domestic = languageNumber() == polishLanguage;
    LabelPL->setVisible(domestic);
    LabelPLtel->setVisible(domestic);
    Label3pl->setVisible(domestic);
    LabelINT->setVisible(!domestic);
    LabelINTtel->setVisible(!domestic);
    Label3int->setVisible(!domestic);
}

void TFormKontakt::Label3intClick()
{
    // The language number is read at click time, not when the window was shown.
    const QUrl site = webSiteFor(languageNumber());
    if (site.isValid())
        open(site);
}

void TFormKontakt::Label4Click() { open(mailAddress()); }

void TFormKontakt::Image4Click() { open(QUrl(Contact::facebook)); }

void TFormKontakt::Image5Click() { open(QUrl(Contact::linkedin)); }

void TFormKontakt::Image8Click() { open(QUrl(Contact::youtube)); }

void TFormKontakt::Image1Click() { open(QUrl(Contact::instagram)); }

void TFormKontakt::open(const QUrl& url)
{
    // On success nothing more happens; only a false return leads to the box below.
    if (m_opener(url))
        return;
    // A desktop without a browser or mail program: the address is still of use.
    const QString address = url.scheme() == QLatin1String("mailto") ? url.path() : url.toString();
    // A local modal box: exec() blocks until the box closes, and clickedButton() then tells which
    // button closed it.
    QMessageBox box(QMessageBox::Information, Contact::company,
        openFailedText + QStringLiteral("\n\n") + address, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("OpenFailedBox"));
    // "OK" as on the contact window itself, whatever Qt calls it in the language.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    // The user can select the address text with the mouse as well as copy it with the button.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Pressing this action-role button also closes the box; it is told apart from OK afterwards.
    QPushButton* copy = box.addButton(copyAddressText, QMessageBox::ActionRole);
    copy->setObjectName(QStringLiteral("CopyAddress"));
    box.exec();
    // Only the copy button puts the address on the clipboard; OK or Escape leaves the clipboard as
    // it was.
    if (box.clickedButton() == copy)
        QGuiApplication::clipboard()->setText(address);
}

// Each key is a string literal, so the captured key pointer stays valid. A translation replaces
// the member, which open() reads the next time it runs, and mirrors it in a dynamic property of
// the same name.
void TFormKontakt::addTextSlots(TranslationClient& client)
{
    // Kept readable on the window too, beside the widgets' texts.
    for (auto [key, text] : { std::pair { "OpenFailed.text", &openFailedText },
             std::pair { "CopyAddress.text", &copyAddressText } }) {
        // The property starts with the design text, so it can be read before any translation
        // arrives.
        setProperty(key, *text);
        client.addTextSlot(QLatin1String(key), *text, [this, key, text](const QString& t) {
            *text = t;
            setProperty(key, t);
        });
    }
}

void TFormKontakt::reject() { done(mrCancel); }

void TFormKontakt::showEvent(QShowEvent* event)
{
    // Visibility comes first, then sizes, then centring, so centring uses the final layout.
    FormShow();
    sizeLabels();
    DialogLook::centreOn(this, parentWidget());
    BitBtn1->setFocus();
    QDialog::showEvent(event);
}
