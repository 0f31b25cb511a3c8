#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class TShape;
class TranslationClient;

// The progress window of the import: a status line and a bar, shown without blocking and on
// top of everything. Its user keeps one status label visible, sets the bar (0..100), calls
// show(), pumps the event queue after each change and calls hide() at the end. Nothing here
// resets what the user left in it.
class TProgresForm : public QWidget {
    Q_OBJECT
public:
    explicit TProgresForm(QWidget* mainWindow);

    QLabel* LabSearch;
    QLabel* LabNodevice;
    QLabel* LabImport;
    QLabel* LabError;
    QLabel* LabNoaccess; // a logger was found but this user may not open its port
    QLabel* LabBusy; // a logger was found but another program holds its port
    QLabel* LabExport; // what an export does: showExport() sets it
    QProgressBar* ProgressBar1;
    TShape* Shape1;

    // LabExport's texts in the current language: savingText with %1 for the name of the file an
    // export writes, preparingText while the report is prepared for the preview.
    QString savingText = QStringLiteral("Saving %1");
    QString preparingText = QStringLiteral("Preparing the report");
    void addTextSlots(TranslationClient& client);

    // LabExport tells of writing fileName, or of preparing the report when it is empty; a name
    // too long for the line is shortened in the middle.
    void showExportLine(const QString& fileName);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyDesignTexts();
};
