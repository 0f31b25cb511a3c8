#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TShape;

// The yes/no question before a deletion. The caller sets NumerKomunikatu, then calls exec():
// mrOk (1) means go ahead, mrCancel (2) means keep the data.
class TPytForm : public QDialog {
    Q_OBJECT
public:
    explicit TPytForm(QWidget* mainWindow);

    // 1: deleting the marked records; 2: deleting an object and its records; else no question.
    int NumerKomunikatu = 0;

    QLabel* Label1;
    QLabel* Label2;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    TShape* Shape1;

    // Runs on every showing, before the window is drawn: shows the question of NumerKomunikatu.
    void FormShow();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyDesignTexts();
};
