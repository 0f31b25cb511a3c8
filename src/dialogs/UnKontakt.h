#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class QLabel;
class QPushButton;
class TClickLabel;
class TShape;

// The maker's contact details. Polish users (language number 1) see the domestic address,
// telephone number and web site; everyone else the international ones. Clicks hand addresses
// to the desktop through the opener.
class TFormKontakt : public QDialog {
    Q_OBJECT
public:
    // The language number 0..6 of the moment (GetActLangNbr), asked at every showing and click.
    using LanguageNumber = std::function<int()>;
    // Opens an address in the user's browser or mail program; false when nothing could.
    using UrlOpener = std::function<bool(const QUrl&)>;

    // Without an opener, addresses go to QDesktopServices::openUrl.
    TFormKontakt(QWidget* mainWindow, LanguageNumber languageNumber, UrlOpener opener = {});

    // The maker's web site for a language number; empty for a number outside 0..6.
    static QUrl webSiteFor(int languageNumber);
    static QUrl mailAddress();

    QWidget* ClientArea; // the 347 x 362 area inside the 3-pixel window border
    TShape* Shape1;
    QLabel* imgPL;
    QLabel* LabelPL;
    QLabel* LabelINT;
    QLabel* Image7;
    QLabel* LabelPLtel;
    QLabel* LabelINTtel;
    TClickLabel* Image3;
    TClickLabel* Label3pl;
    TClickLabel* Label3int;
    TClickLabel* Image6;
    TClickLabel* Label4;
    TClickLabel* Image4;
    TClickLabel* Image5;
    TClickLabel* Image8;
    TClickLabel* Image1;
    QPushButton* BitBtn1;

    // Runs on every showing: picks the domestic or the international variants.
    void FormShow();

    void Label3intClick(); // web site of the current language
    void Label4Click(); // new mail to the maker
    void Image4Click(); // Facebook
    void Image5Click(); // LinkedIn
    void Image8Click(); // YouTube
    void Image1Click(); // Instagram

    // What the window says when no program opens an address; they follow the language.
    QString openFailedText = QStringLiteral(
        "No web browser or mail program could open this address.\nYou can copy it and open it "
        "yourself:");
    QString copyAddressText = QStringLiteral("Copy address");
    void addTextSlots(class TranslationClient& client);

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyDesignTexts();
    void sizeLabels();
    int languageNumber() const;
    // Hands url to the desktop; when nothing opens it, says so and offers it for copying.
    void open(const QUrl& url);

    LanguageNumber m_languageNumber;
    UrlOpener m_opener;
};
