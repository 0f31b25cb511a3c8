#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TShape;

// The information dialog: one message from the caller and an OK button.
class TInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TInfoForm(QWidget* mainWindow);

    // Shows nazwa (already in the user's language) modally; returns when the user confirms.
    void DlgShow(const QString& nazwa);

    QLabel* Label2;
    QPushButton* BitBtn1;
    TShape* Shape1;

public slots:
    // There is nothing to decline: Escape or a close request acknowledge the message too.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyDesignTexts();
};
