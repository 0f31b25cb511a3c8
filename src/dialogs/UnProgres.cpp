/*
 * Builds a non-blocking tool window that stays on top: seven status labels stacked in one spot and
 * a 0..100 progress bar without text. All status labels share the same geometry, so the caller
 * makes one visible at a time; only LabExport starts hidden. showExportLine fills LabExport from
 * savingText or preparingText, whose translations arrive through addTextSlots.
 */
#include "UnProgres.h"

#include "DialogLook.h"
#include "localization/ui/TranslationClient.h"

#include <QLabel>
#include <QProgressBar>

namespace {
QLabel* statusLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Every status label gets this same rectangle; they overlap completely.
    label->setGeometry(8, 24, 397, 23);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}
}

TProgresForm::TProgresForm(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("ProgresForm"));
    DialogLook::prepareWindow(this, QSize(413, 108));
    Shape1 = new TShape(this, DialogLook::frameColour, DialogLook::framePenWidth);

    LabSearch = statusLabel(this, QStringLiteral("LabSearch"));
    LabNodevice = statusLabel(this, QStringLiteral("LabNodevice"));
    LabImport = statusLabel(this, QStringLiteral("LabImport"));
    LabError = statusLabel(this, QStringLiteral("LabError"));
    LabNoaccess = statusLabel(this, QStringLiteral("LabNoaccess"));
    LabBusy = statusLabel(this, QStringLiteral("LabBusy"));
    LabExport = statusLabel(this, QStringLiteral("LabExport"));
    LabExport->hide();

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(40, 66, 333, 31);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    applyDesignTexts();
}

void TProgresForm::applyDesignTexts()
{
    LabSearch->setText(QStringLiteral("Searching"));
    LabNodevice->setText(QStringLiteral("Device not connected"));
    LabImport->setText(QStringLiteral("Importing data"));
    LabError->setText(QStringLiteral("Import error"));
    LabNoaccess->setText(QStringLiteral("No access to the logger"));
    LabBusy->setText(QStringLiteral("Logger in use by another program"));
}

void TProgresForm::addTextSlots(TranslationClient& client)
{
    // Kept readable on the window too, beside the widgets' texts.
    for (auto [key, text] : { std::pair { "ExportSaving.text", &savingText },
             std::pair { "ExportPreparing.text", &preparingText } }) {
        setProperty(key, *text);
        // The slot only replaces the member. LabExport shows the new text from the next
        // showExportLine call on.
        client.addTextSlot(QLatin1String(key), *text, [this, key, text](const QString& t) {
            *text = t;
            setProperty(key, t);
        });
    }
}

void TProgresForm::showExportLine(const QString& fileName)
{
    if (fileName.isEmpty()) {
        // An empty name means no file is being written, so the line shows preparingText and the %1
        // pattern is not used.
        LabExport->setText(preparingText);
        return;
    }
    const QFontMetrics metrics(LabExport->font());
    // The name gets the label's inner width minus the width of savingText without %1. For example,
    // in a 397-pixel label where "Saving " takes 50 pixels, the name may take 347 and is shortened
    // in the middle beyond that.
    const int room = LabExport->contentsRect().width()
        - metrics.horizontalAdvance(QString(savingText).remove(QStringLiteral("%1")));
    LabExport->setText(savingText.arg(metrics.elidedText(fileName, Qt::ElideMiddle, room)));
}

void TProgresForm::showEvent(QShowEvent* event)
{
    // Centred on the parent at each showing, so the window follows the main window between
    // imports.
    DialogLook::centreOn(this, parentWidget());
    QWidget::showEvent(event);
}
