#include "output/chart/UnChart.h"

#include <QChartView>
#include <QPushButton>
#include <QVBoxLayout>

TWykresForm::TWykresForm(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("WykresForm"));
    setFixedSize(896, 543);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(204, 231, 248));
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(104);
    Panel1->setStyleSheet(QStringLiteral("QWidget#Panel1 { background: rgb(237,237,237); border: 2px solid rgb(128,64,64); }"));
    btnClose = new QPushButton(QStringLiteral("Close"), Panel1);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(780, 30, 96, 40);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(Panel1);
    layout->addStretch();
    Chart1 = new QChartView(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setFixedHeight(439);
    layout->addWidget(Chart1);
}
