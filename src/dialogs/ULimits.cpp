/*
 * An alarm-limits dialog: setObject shows the stored Celsius limits in the user's scale (1 is
 * Fahrenheit, anything else Celsius). OK or Enter runs tryOk, which calls checkFields: both fields
 * are parsed, their order is checked and the result goes to m_limits; on failure the reason
 * appears in LabError and the dialog stays open. The texts come from designTexts through setText,
 * which takes any known key with its text. An empty field means no limit.
 */
#include "ULimits.h"

#include "DialogLook.h"
#include "ModalResult.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <cmath>

namespace {
constexpr QColor windowBorder { 112, 112, 112 };

QLabel* label(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(geometry);
    return l;
}

// A limit as shown in the user's scale: at most two decimals, the locale's separator.
QString shown(const std::optional<double>& celsius, int scale)
{
    if (!celsius)
        return {};
    // Scale 1 converts the stored Celsius value with toFahrenheit; other scales show it unchanged.
    double v = scale == 1 ? toFahrenheit(*celsius) : *celsius;
    QString text = QLocale().toString(v, 'f', 2);
    // 2.50 reads as 2.5, 8.00 as 8.
    QChar point = QLocale().decimalPoint().at(0);
    // Trailing zeros are dropped only while a decimal point is left, so "100" keeps its zeros and
    // "8.00" becomes "8." and then "8".
    while (text.contains(point) && (text.endsWith(QLatin1Char('0')) || text.endsWith(point)))
        text.chop(1);
    return text;
}

// The field's text as degrees Celsius: nothing is no limit; false for anything else.
bool parse(QString text, int scale, std::optional<double>& celsius)
{
    text = text.trimmed();
    celsius.reset();
    if (text.isEmpty())
        return true;
    // Both comma and dot are accepted as the decimal point, and U+2212 as a minus sign, before
    // parsing in the C locale.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    text.replace(QChar(0x2212), QLatin1Char('-'));
    bool ok = false;
    double v = QLocale::c().toDouble(text, &ok);
    // NaN and infinity parse but are refused.
    if (!ok || !std::isfinite(v))
        return false;
    // Fahrenheit entries are kept to a millionth of a degree Celsius: 35.6 °F is 2 °C, not
    // 2.0000000000000004.
    double c = scale == 1 ? std::round((v - 32.0) / 1.8 * 1e6) / 1e6 : v;
    // The range is checked in Celsius after conversion: from minus KelvinOffset up to 1000 °C.
    if (c < -KelvinOffset || c > 1000.0)
        return false;
    celsius = c;
    return true;
}
}

const QHash<QString, QString>& TFormLimits::designTexts()
{
    // Built once on first use. The keys are the ones setText recognises.
    static const QHash<QString, QString> texts {
        { QStringLiteral("FormLimits_Label1.text"), QStringLiteral("Alarm limits") },
        { QStringLiteral("FormLimits_Label2.text"), QStringLiteral("Lower limit:") },
        { QStringLiteral("FormLimits_Label3.text"), QStringLiteral("Upper limit:") },
        { QStringLiteral("FormLimits_Label4.text"),
            QStringLiteral("Leave a field empty for no limit.") },
        { QStringLiteral("FormLimits_BitBtn1.text"), QStringLiteral("OK") },
        { QStringLiteral("FormLimits_BitBtn2.text"), QStringLiteral("Cancel") },
        { QStringLiteral("FormLimits_NotTemperature.text"),
            QStringLiteral("Enter a temperature such as 2.5, or nothing.") },
        { QStringLiteral("FormLimits_WrongOrder.text"),
            QStringLiteral("The lower limit lies above the upper limit.") },
    };
    return texts;
}

TFormLimits::TFormLimits(QWidget* mainWindow)
    : QDialog(mainWindow)
{
    setObjectName(QStringLiteral("FormLimits"));
    ClientArea = DialogLook::prepareWindow(this, QSize(410, 262), 1, windowBorder);
    Shape1 = new TShape(ClientArea, DialogLook::frameColour, DialogLook::framePenWidth);

    Label1 = label(ClientArea, "Label1", QRect(24, 8, 361, 26));
    Label1->setFont(DialogLook::font(DialogLook::fontPixelSize, true));
    LabObject = label(ClientArea, "LabObject", QRect(24, 36, 361, 24));
    LabObject->setFont(DialogLook::font(15));
    Label2 = label(ClientArea, "Label2", QRect(24, 72, 190, 31));
    Label3 = label(ClientArea, "Label3", QRect(24, 112, 190, 31));
    EditLower = new QLineEdit(ClientArea);
    EditLower->setObjectName(QStringLiteral("EditLower"));
    EditLower->setGeometry(220, 72, 120, 31);
    EditUpper = new QLineEdit(ClientArea);
    EditUpper->setObjectName(QStringLiteral("EditUpper"));
    EditUpper->setGeometry(220, 112, 120, 31);
    LabUnitLower = label(ClientArea, "LabUnitLower", QRect(346, 72, 40, 31));
    LabUnitUpper = label(ClientArea, "LabUnitUpper", QRect(346, 112, 40, 31));
    Label4 = label(ClientArea, "Label4", QRect(24, 148, 361, 22));
    Label4->setFont(DialogLook::font(14));
    LabError = label(ClientArea, "LabError", QRect(24, 172, 361, 22));
    LabError->setFont(DialogLook::font(14, true));
    LabError->setStyleSheet(QStringLiteral("color: rgb(128, 0, 0);"));

    BitBtn1 = DialogLook::glyphButton(ClientArea, QStringLiteral("BitBtn1"),
        QStringLiteral(":/icons/ok.svg"), QRect(24, 205, 161, 40));
    BitBtn2 = DialogLook::glyphButton(ClientArea, QStringLiteral("BitBtn2"),
        QStringLiteral(":/icons/cancel.svg"), QRect(224, 205, 161, 40));
    BitBtn1->setDefault(true);
    setTabOrder(EditLower, EditUpper);
    setTabOrder(EditUpper, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { tryOk(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrCancel); });

    installEventFilter(this);
    const auto children = findChildren<QWidget*>();
    for (QWidget* child : children)
        child->installEventFilter(this);

    // Every default text goes through setText, the same path any other text for these keys takes.
    for (auto it = designTexts().begin(); it != designTexts().end(); ++it)
        setText(it.key(), it.value());
}

void TFormLimits::setText(const QString& key, const QString& text)
{
    // Member pointers map the four label keys to their labels. Keys that match nothing here or
    // below are ignored.
    static const QHash<QString, QLabel * TFormLimits::*> labels {
        { QStringLiteral("FormLimits_Label1.text"), &TFormLimits::Label1 },
        { QStringLiteral("FormLimits_Label2.text"), &TFormLimits::Label2 },
        { QStringLiteral("FormLimits_Label3.text"), &TFormLimits::Label3 },
        { QStringLiteral("FormLimits_Label4.text"), &TFormLimits::Label4 },
    };
    if (labels.contains(key))
        (this->*labels.value(key))->setText(text);
    else if (key == QLatin1String("FormLimits_BitBtn1.text"))
        BitBtn1->setText(text);
    else if (key == QLatin1String("FormLimits_BitBtn2.text"))
        BitBtn2->setText(text);
    else if (key == QLatin1String("FormLimits_NotTemperature.text"))
        m_notTemperature = text;
    else if (key == QLatin1String("FormLimits_WrongOrder.text"))
        m_wrongOrder = text;
}

void TFormLimits::setObject(const QString& names, const TemperatureLimits& celsius, int scale)
{
    // Any scale other than 1 is treated as 0, Celsius, for parsing and display.
    m_scale = scale == 1 ? 1 : 0;
    // Kept so that checkFields can restore unchanged fields exactly.
    m_limits = celsius;
    LabObject->setText(names);
    EditLower->setText(shown(celsius.lower, m_scale));
    EditUpper->setText(shown(celsius.upper, m_scale));
    const QString unit = m_scale == 1 ? QStringLiteral("°F") : QStringLiteral("°C");
    LabUnitLower->setText(unit);
    LabUnitUpper->setText(unit);
    // Clears an error left over from an earlier use of the dialog.
    LabError->clear();
}

bool TFormLimits::checkFields(QString* reason)
{
    TemperatureLimits l;
    QLineEdit* wrong = nullptr;
    // The lower field is checked first; when both are bad, only the lower one is focused and
    // reported.
    if (!parse(EditLower->text(), m_scale, l.lower))
        wrong = EditLower;
    else if (!parse(EditUpper->text(), m_scale, l.upper))
        wrong = EditUpper;
    if (wrong) {
        *reason = m_notTemperature;
        wrong->setFocus();
        wrong->selectAll();
        return false;
    }
    // Equal limits pass. Only a lower limit strictly above the upper one is refused, and only when
    // both are set.
    if (l.lower && l.upper && *l.lower > *l.upper) {
        *reason = m_wrongOrder;
        EditLower->setFocus();
        EditLower->selectAll();
        return false;
    }
    // An unchanged field keeps the stored value exactly, not its two-decimal picture.
    if (EditLower->text().trimmed() == shown(m_limits.lower, m_scale))
        l.lower = m_limits.lower;
    if (EditUpper->text().trimmed() == shown(m_limits.upper, m_scale))
        l.upper = m_limits.upper;
    // m_limits changes only when both checks pass, so a cancelled or failed attempt leaves it as
    // it was.
    m_limits = l;
    return true;
}

void TFormLimits::tryOk()
{
    QString reason;
    if (checkFields(&reason)) {
        done(mrOk);
        return;
    }
    // On failure the dialog stays open, showing the reason.
    LabError->setText(reason);
}

bool TFormLimits::eventFilter(QObject* watched, QEvent* event)
{
    // Enter validates through tryOk instead of closing at once. Returning true keeps the key from
    // a focused button, which would otherwise act on it as well.
    if (event->type() == QEvent::KeyPress && isVisible()) {
        int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            done(mrCancel);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            tryOk();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Closing the window or QDialog's own Escape handling ends with mrCancel, not QDialog's 0.
void TFormLimits::reject() { done(mrCancel); }

void TFormLimits::showEvent(QShowEvent* event)
{
    EditLower->setFocus();
    EditLower->selectAll();
    QDialog::showEvent(event);
}
