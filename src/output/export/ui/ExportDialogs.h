#pragma once

#include "output/export/MeasurementExports.h"

#include <QDialog>

class QCheckBox;
class QRadioButton;
class QSpinBox;
class TInfoForm;

// The main window's save dialogs as file dialogs: the dialog's objectName is the component's
// name, the file types come from the filter, the last name is offered again, the selected type
// supplies the default suffix, and an existing file is replaced without a question.
class FileDialogChooser : public SaveFileChooser {
public:
    explicit FileDialogChooser(QWidget* parent)
        : m_parent(parent)
    {
    }
    bool Execute(SaveDialog& dialog) override;

    // "Title (*.ext)" for each file type of the dialog.
    static QStringList nameFilters(const SaveDialog& dialog);

private:
    QWidget* m_parent;
};

// Messages through the information dialog, the busy pointer on the application.
class InfoFormExportView : public ExportView {
public:
    explicit InfoFormExportView(TInfoForm& info)
        : m_info(info)
    {
    }
    void DlgShow(const QString& message) override;
    void setBusy(bool busy) override;

private:
    TInfoForm& m_info;
    int m_busy = 0;
};

// The plain text export's options: all pages or a range, and page breaks.
class PlainTextOptionsDialog : public QDialog {
    Q_OBJECT
public:
    PlainTextOptionsDialog(int pageCount, QWidget* parent = nullptr);
    PlainText::Options options() const;

    QRadioButton* rbAllPages;
    QRadioButton* rbPageRange;
    QSpinBox* sbFromPage;
    QSpinBox* sbToPage;
    QCheckBox* cbPageBreaks;
};

// Asks with PlainTextOptionsDialog; false when the user cancels.
bool askPlainTextOptions(
    QWidget* parent, const PreparedReport& report, PlainText::Options& options);

// Every export the report preview's menu offers beside PDF: XLS, ODS, semicolon text, plain
// text (with its options dialog) and JPEG. Call once after creating the measurement report.
void registerPreviewExports(MeasurementReport& report, QWidget* dialogParent);
