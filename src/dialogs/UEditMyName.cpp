#include "UEditMyName.h"

#include "DialogLook.h"
#include "ModalResult.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The thin line a bordered window without a caption gets.
constexpr QColor windowBorder { 112, 112, 112 };
}

TFormEditName::TFormEditName(QWidget* mainWindow)
    : QDialog(mainWindow)
{
    setObjectName(QStringLiteral("FormEditName"));
    ClientArea = DialogLook::prepareWindow(this, QSize(410, 134), 1, windowBorder);
    Shape1 = new TShape(ClientArea, DialogLook::frameColour, DialogLook::framePenWidth);

    Label1 = new QLabel(ClientArea);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(135, 8);
    Label1->setTextFormat(Qt::PlainText);

    Edit1 = new QLineEdit(ClientArea);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(24, 40, 361, 31);
    // Names are cut to the column's width where they are stored, not here.
    Edit1->setMaxLength(32767);

    BitBtn1 = DialogLook::glyphButton(ClientArea, QStringLiteral("BitBtn1"),
        QStringLiteral(":/icons/ok.svg"), QRect(24, 81, 161, 40));
    BitBtn2 = DialogLook::glyphButton(ClientArea, QStringLiteral("BitBtn2"),
        QStringLiteral(":/icons/cancel.svg"), QRect(224, 81, 161, 40));
    BitBtn1->setDefault(true);
    setTabOrder(Edit1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrCancel); });

    // Every key goes through FormKeyDown before the control that has the focus.
    installEventFilter(this);
    const auto children = findChildren<QWidget*>();
    for (QWidget* child : children)
        child->installEventFilter(this);

    applyDesignTexts();
}

void TFormEditName::applyDesignTexts()
{
    Label1->setText(QStringLiteral("Enter new name:"));
    BitBtn1->setText(QStringLiteral("OK"));
    BitBtn2->setText(QStringLiteral("Cancel"));
    Label1->adjustSize();
}

bool TFormEditName::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        done(mrCancel);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        done(mrOk);
        return true;
    default:
        return false;
    }
}

bool TFormEditName::eventFilter(QObject* watched, QEvent* event)
{
    // A key that closed the dialog stops here: passed on, it would reach a focused button and
    // overwrite the result (Enter on "Cancel" would turn OK into Cancel).
    if (event->type() == QEvent::KeyPress && isVisible())
        return FormKeyDown(static_cast<QKeyEvent*>(event)->key());
    return QDialog::eventFilter(watched, event);
}

void TFormEditName::reject() { done(mrCancel); }

void TFormEditName::showEvent(QShowEvent* event)
{
    // A translated caption may be longer or shorter than the English one.
    Label1->adjustSize();
    Edit1->setFocus();
    Edit1->selectAll();
    QDialog::showEvent(event);
}
