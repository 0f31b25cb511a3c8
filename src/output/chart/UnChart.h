#pragma once

#include <QDialog>

class QChartView;
class QPushButton;
class QWidget;

// The chart window: one object's marked temperatures over time. Created once at start-up and
// reused; every opening rebuilds its content.
class TWykresForm : public QDialog {
    Q_OBJECT

public:
    explicit TWykresForm(QWidget* mainWindow);

    QWidget* Panel1 = nullptr;
    QChartView* Chart1 = nullptr;
    QPushButton* btnClose = nullptr;
};
