#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TShape;

// The name entry. The caller moves the window to where it wants it, sets Edit1's text to the
// current name and calls exec(); on mrOk (1) it reads Edit1's text as the new name, untrimmed.
class TFormEditName : public QDialog {
    Q_OBJECT
public:
    explicit TFormEditName(QWidget* mainWindow);

    QWidget* ClientArea; // the 410 x 134 area inside the 1-pixel window border
    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    TShape* Shape1;

    // Sees every key before the focused control: Enter finishes with mrOk, Escape with mrCancel.
    // Returns true when the key closed the dialog.
    bool FormKeyDown(int key);

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyDesignTexts();
};
