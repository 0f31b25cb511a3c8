#pragma once

#include "localization/ui/TranslationClient.h"
#include "output/report/ReportExport.h"
#include "output/report/ReportTemplate.h"

#include <QDialog>
#include <functional>

class ExportView;
class MeasurementReport;
class PreviewPageView;
class QComboBox;
class QLabel;
class QMenu;
class QSpinBox;
class QToolBar;

// The report preview: the prepared pages at 100 %, with print, open, save, export, quick
// export, zoom, page setup and page navigation. Keys: PgUp/PgDn, Ctrl+Home/End, Ctrl+P,
// Ctrl+O, Ctrl+S, Ctrl+plus/minus; Ctrl+wheel zooms.
class ReportPreview : public QDialog {
    Q_OBJECT

public:
    explicit ReportPreview(QWidget* parent = nullptr);
    ~ReportPreview() override;

    void setReport(PreparedReport report);
    const PreparedReport& report() const { return m_report; }
    void setExports(const QVector<ReportExport>& exports);
    // Prepares the report again on another paper; without it page setup is not offered.
    using Reprepare = std::function<PreparedReport(const PageSetup&)>;
    void setReprepare(Reprepare reprepare, const PageSetup& current);

    // A command at the end of the tool bar that opens another report of the same data.
    QAction* addReportAction(const QString& name, const QString& text, std::function<void()> open);

    PreviewPageView* pageView() const { return m_view; }
    int currentPage() const; // 1-based

    // The steps behind the buttons, for the buttons and for tests. Errors show a message box.
    void printWithDialog();
    void openPrepared(const QString& path);
    void savePrepared(const QString& path);
    void exportTo(int exportIndex, const QString& path);

    // The texts that are no widget's: the window title, file dialog titles and file types.
    // Call after setExports, so that the export menu's entries are there to translate.
    void addTextSlots(TranslationClient& client);

private:
    void updateToolTips();
    void buildToolBar();
    void updateNavigation();
    void showError(const QString& message);
    QString askSaveName(const QString& filter, const QString& suffix);
    void runExport(int exportIndex);
    void pageSetup();

    PreparedReport m_report;
    QVector<ReportExport> m_exports;
    Reprepare m_reprepare;
    PageSetup m_page;
    int m_lastExport = 0;
    QString m_lastFolder;
    QString m_preparedFilter;
    QString m_allFilesFilter;
    QString m_openTitle;
    QString m_saveTitle;

    QToolBar* m_toolBar = nullptr;
    PreviewPageView* m_view = nullptr;
    QMenu* m_exportMenu = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageCount = nullptr;
    QAction* m_pageSetupAction = nullptr;
    QAction* m_quickExportAction = nullptr;
    QAction* m_exportAction = nullptr;
};

// What the main window's btnRaportClick runs: SetupReport, prepare afresh, and the preview,
// modal, in the current language when translate is given. Throws ThulError (the missing
// template) before any window opens. A preparation that takes longer than half a second shows
// its progress through progress. openSummary, when given, is offered in the preview's tool bar
// and called with the preview as the parent of what it opens.
void showReportPreview(MeasurementReport& report, QWidget* parent, ExportView* progress = nullptr,
    const WindowTranslator& translate = {}, const std::function<void(QWidget*)>& openSummary = {});

class SummaryReport;
// The summary report in the same preview: set up, prepared and shown modally. Throws ThulError
// (a missing template, the database) before any window opens.
void showSummaryPreview(SummaryReport& report, const QVector<ReportExport>& exports,
    QWidget* parent, const WindowTranslator& translate = {});
