#pragma once

#include "localization/ui/TranslationClient.h"
#include "output/export/MeasurementExports.h"

#include <QDialog>

class QCheckBox;
class QRadioButton;
class QSpinBox;
class TInfoForm;
class TProgresForm;

// The main window's save dialogs as file dialogs: the dialog's objectName is the component's
// name, the file types come from the filter, the last name and type are offered again, and an
// existing file is replaced without a question. SaveDialog::withDefaultExtension completes a
// name typed without an extension.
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

// Messages through the information dialog, the busy pointer on the application, and the
// progress window (when given) with the file's name above the bar.
class InfoFormExportView : public ExportView {
public:
    explicit InfoFormExportView(TInfoForm& info, TProgresForm* progress = nullptr)
        : m_info(info)
        , m_progress(progress)
    {
    }
    void DlgShow(const QString& message) override;
    void setBusy(bool busy) override;
    void showProgress(const QString& fileName) override;
    void setProgress(int percent) override;
    void hideProgress() override;

private:
    TInfoForm& m_info;
    TProgresForm* m_progress;
    int m_busy = 0;
    QVector<QWidget*> m_hiddenLabels;
};

// The plain text export's options: all pages or a range, and page breaks.
class PlainTextOptionsDialog : public QDialog {
    Q_OBJECT
public:
    PlainTextOptionsDialog(int pageCount, QWidget* parent = nullptr);
    PlainText::Options options() const;
    // The window title, which is no widget's text.
    void addTextSlots(TranslationClient& client);

    QRadioButton* rbAllPages;
    QRadioButton* rbPageRange;
    QSpinBox* sbFromPage;
    QSpinBox* sbToPage;
    QCheckBox* cbPageBreaks;
};

// Asks with PlainTextOptionsDialog, in the current language when translate is given; false when
// the user cancels.
bool askPlainTextOptions(QWidget* parent, const PreparedReport& report, PlainText::Options& options,
    const WindowTranslator& translate = {});

// Adds the data exports to the report preview's menu: XLS, ODS, semicolon text and plain text
// (with its options dialog). Call once after creating the measurement report; PDF is there from
// the start and the main window adds JPEG itself.
void registerPreviewExports(
    MeasurementReport& report, QWidget* dialogParent, WindowTranslator translate = {});
