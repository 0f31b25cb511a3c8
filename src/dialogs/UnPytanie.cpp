/*
 * Builds a fixed-size confirmation window with two overlapping, initially hidden question labels
 * and OK and Cancel buttons. Each showing calls FormShow, which reveals the label chosen by
 * NumerKomunikatu, so the caller sets that number before exec(). OK ends with mrOk, while Cancel,
 * Escape and closing all end with mrCancel.
 */
#include "UnPytanie.h"

#include "DialogLook.h"
#include "ModalResult.h"

#include <QLabel>
#include <QPushButton>

namespace {
QLabel* questionLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(20, 16, 336, 46);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    // Both labels start hidden, so any NumerKomunikatu other than 1 or 2 shows no question at all.
    label->hide();
    return label;
}
}

TPytForm::TPytForm(QWidget* mainWindow)
    : QDialog(mainWindow)
{
    setObjectName(QStringLiteral("PytForm"));
    DialogLook::prepareWindow(this, QSize(376, 132));
    Shape1 = new TShape(this, DialogLook::frameColour, DialogLook::framePenWidth);

    Label1 = questionLabel(this, QStringLiteral("Label1"));
    Label2 = questionLabel(this, QStringLiteral("Label2"));

    BitBtn1 = DialogLook::glyphButton(
        this, QStringLiteral("BitBtn1"), QStringLiteral(":/icons/ok.svg"), QRect(20, 76, 160, 40));
    BitBtn2 = DialogLook::glyphButton(this, QStringLiteral("BitBtn2"),
        QStringLiteral(":/icons/cancel.svg"), QRect(196, 76, 160, 40));
    // Cancel is the safe default for a deletion; OK still comes first in the tab order, and
    // Enter presses whichever button has the focus.
    BitBtn2->setDefault(true);
    setTabOrder(BitBtn1, BitBtn2);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrCancel); });

    applyDesignTexts();
}

void TPytForm::applyDesignTexts()
{
    Label1->setText(QStringLiteral("Deleting records.\nAre you sure?"));
    Label2->setText(QStringLiteral("Deleting an object and its records.\nAre you sure?"));
    BitBtn1->setText(QStringLiteral("OK"));
    BitBtn2->setText(QStringLiteral("Cancel"));
}

void TPytForm::FormShow()
{
    // Both labels are hidden first, so a label from an earlier showing does not remain; for
    // example, asking question 2 after question 1 shows only the second.
    Label1->hide();
    Label2->hide();
    if (NumerKomunikatu == 1)
        Label1->show();
    else if (NumerKomunikatu == 2)
        Label2->show();
}

void TPytForm::reject() { done(mrCancel); }

void TPytForm::showEvent(QShowEvent* event)
{
    FormShow();
    DialogLook::centreOn(this, parentWidget());
    BitBtn1->setFocus();
    QDialog::showEvent(event);
}
