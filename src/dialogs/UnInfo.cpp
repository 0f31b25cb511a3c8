/*
 * Builds a fixed-size framed window with one plain-text message label and one OK button. DlgShow
 * sets the message and runs the window modally, and every way of closing it ends with mrOk.
 */
#include "UnInfo.h"

#include "DialogLook.h"
#include "ModalResult.h"

#include <QLabel>
#include <QPushButton>

TInfoForm::TInfoForm(QWidget* mainWindow)
    : QDialog(mainWindow)
{
    setObjectName(QStringLiteral("InfoForm"));
    DialogLook::prepareWindow(this, QSize(341, 172));
    Shape1 = new TShape(this, DialogLook::frameColour, DialogLook::framePenWidth);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(23, 8, 298, 105);
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Lines break only where the message holds a line break.
    Label2->setWordWrap(false);
    Label2->setTextFormat(Qt::PlainText);

    BitBtn1 = DialogLook::glyphButton(
        this, QStringLiteral("BitBtn1"), QStringLiteral(":/icons/ok.svg"), QRect(88, 119, 160, 40));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(mrOk); });

    applyDesignTexts();
}

void TInfoForm::applyDesignTexts()
{
    // The message comes wholly from the caller; the button reads "OK" in every language.
    BitBtn1->setText(QStringLiteral("OK"));
}

void TInfoForm::DlgShow(const QString& nazwa)
{
    Label2->setText(nazwa);
    exec();
}

// Escape and the window's close request both arrive here, so they end the dialog with the same
// mrOk as the button.
void TInfoForm::reject() { done(mrOk); }

void TInfoForm::showEvent(QShowEvent* event)
{
    // Centring happens at each showing, so the window sits on the parent wherever the parent is at
    // that moment.
    DialogLook::centreOn(this, parentWidget());
    BitBtn1->setFocus();
    QDialog::showEvent(event);
}
