#pragma once

#include "store/Statistics.h"

#include <QDialog>
#include <QHash>

class QLabel;
class QLineEdit;
class QPushButton;
class TShape;

// The alarm limits of one object, in the look of the other small windows. The caller sets the
// object's name and limits (stored in degrees Celsius) with the scale the user reads, calls
// exec(), and on mrOk (1) takes limits(), again in degrees Celsius. An empty field is no limit.
// A field that is no temperature, or a lower limit above the upper one, keeps the window open
// with the reason below the fields.
class TFormLimits : public QDialog {
    Q_OBJECT
public:
    explicit TFormLimits(QWidget* mainWindow);

    QWidget* ClientArea;
    QLabel* Label1; // caption
    QLabel* LabObject; // the object's names, as stored: not translated
    QLabel* Label2; // lower
    QLabel* Label3; // upper
    QLabel* Label4; // how to remove a limit
    QLabel* LabUnitLower;
    QLabel* LabUnitUpper;
    QLineEdit* EditLower;
    QLineEdit* EditUpper;
    QLabel* LabError;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    TShape* Shape1;

    // scale: 0 Celsius, 1 Fahrenheit, as RGjednostkaT.
    void setObject(const QString& names, const TemperatureLimits& celsius, int scale);
    TemperatureLimits limits() const { return m_limits; }

    // The texts the main window's language file gives, under these keys, in English by design.
    static const QHash<QString, QString>& designTexts();
    void setText(const QString& key, const QString& text);

    // Checks the fields; true (and limits() set) when both hold a temperature or nothing.
    bool checkFields(QString* reason);

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void tryOk();

    int m_scale = 0;
    TemperatureLimits m_limits;
    QString m_notTemperature;
    QString m_wrongOrder;
};
