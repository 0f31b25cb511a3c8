#pragma once

#include "common/Version.h"
#include "localization/LanguageEngine.h"
#include "localization/QtTranslations.h"
#include "store/Statistics.h"

#include <QAction>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <memory>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolButton;
class MeasurementStore;
class TFormEditName;
class TWykresForm;
class TProgresForm;
class TPytForm;
class TInfoForm;
class TFormKontakt;
class TFormLimits;

// The windows created after the main window, reached through their single instances.
struct SharedWindows {
    TFormEditName* FormEditName = nullptr;
    TWykresForm* WykresForm = nullptr;
    TProgresForm* ProgresForm = nullptr;
    TPytForm* PytForm = nullptr;
    TInfoForm* InfoForm = nullptr;
    TFormKontakt* FormKontakt = nullptr;
};
class MeasurementLists;
class DataSetModel;
class D2xx;
class Clock;
class tftdichip;
class MeasurementReport;
class MeasurementExports;
class FileDialogChooser;
class InfoFormExportView;

// The application's one main window: every command starts here. Handlers keep the names the
// rest of the system knows them by and hand the work to the unit of their subsystem.
class TMainUniTHULForm : public QMainWindow {
    Q_OBJECT

public:
    // settingsPath: the INI file of the window settings; empty means the user's default.
    // programPath: the folder holding the database and the other files, ending with '/'; empty
    // means the folder of the executable.
    explicit TMainUniTHULForm(const QString& programPath = QString(),
        const QString& settingsPath = QString(), QWidget* parent = nullptr);
    ~TMainUniTHULForm() override;

    static inline const QString Caption
        = QStringLiteral("MERVOWSKI S. A.   v.") + QLatin1String(ThulVersion);

    // Private state shared with the other subsystems.
    std::unique_ptr<tftdichip> FtdiRS; // the USB serial channel, created closed at start-up
    QString ProgramPath;
    QByteArray USBPortSerial;
    bool FlagaJest = false;
    QByteArray DevFirmWare;
    std::array<QByteArray, 100> ListaPPDev;
    bool IsExcelExport = false;
    bool IsOpenOffExport = false;

    MeasurementStore& store() { return *m_store; }
    // The lists' state (LastSortString, FlSelect_OT, FlSelect_WT) and their commands.
    MeasurementLists& lists() { return *m_lists; }
    bool databaseReady() const { return m_databaseReady; }
    QString settingsPath() const { return m_settingsPath; }
    // A server database without a password from the environment or the settings asks for one.
    void askServerPasswordIfNeeded(const QString& location);
    // The database chosen on the command line; empty: the usual choice (DatabaseHome).
    void setDatabaseFile(const QString& file) { m_databaseFile = file; }

    // Language number 0..6 of the language selected in the flags combo.
    int GetActLangNbr() const;

    void FormShow();
    void Timer1Timer();
    void FormClose();
    void RefreshObjects(const QString& SortClause);
    void RefreshResults(const QString& SortClause);
    void LangFlagsCombo1ChangeLanguage();
    void RGjednostkaTClick();

    void setWindows(const SharedWindows& windows) { m_windows = windows; }
    // The FTDI back-end the channel uses and the clock of its timing; by default the devices
    // attached to this computer and real time. Set before the window is shown.
    void setDeviceBackEnd(std::unique_ptr<D2xx> d2xx, std::unique_ptr<Clock> clock);
    // The built-in logger of the demonstration as the only device.
    void useSimulatedLogger();

    // "Report": prepares the measurement report and previews it.
    void btnRaportClick();
    // The report engine instance and the measurement report; exists from start-up on.
    MeasurementReport* report() const { return m_report.get(); }

    // Texts of the window that are no widget property, for a translation client.
    void addTextSlots(class TranslationClient& client);
    // Keeps window in the current language from now on (its translation client, made once).
    class TranslationClient* translateWindow(QWidget* window);
    // Qt's own texts in the current language.
    const QtTranslations& qtTranslations() const { return m_qtTranslations; }

    // "Export to PDF" and "Export data".
    void btnExportPDFClick();
    void btnExportXLSClick();
    MeasurementExports* exports() const { return m_exports.get(); }
    FileDialogChooser* saveChooser() const { return m_saveChooser.get(); }

    // "Chart": the marked results of the current object over time.
    void actChartExecute();

    // "START": reads the logger into the database.
    void ButtonConnectClick();
    bool importRunning() const { return m_importRunning; }
    // Asked by closing the window (after the user agreed) or by quitWhenIdle: the import stops at
    // its next safe point.
    bool importStopRequested() const { return m_stopImport; }
    // Ends the program without questions, as a termination signal or the end of the desktop
    // session asks: a running import stops at its next safe point first, open dialogs are
    // cancelled, the window closes as by the user (settings saved) and the event loop ends.
    void quitWhenIdle();

    // The languages, the current one and the built-in phrase list.
    LanguageEngine LangManEngine1;
    // Item of the built-in phrase list in the current language.
    QString phrase(int item) const;
    const SharedWindows& windows() const { return m_windows; }

    // Lists: title clicks (sorting, then the mark column), cell clicks, marking by date.
    void gridTitleClicked(QTableView* grid, int column);
    bool jvdbGrHresultsCheckIfBooleanField(const QString& field, int tag) const;
    void jvdbGrHobjectsCellClick(const QModelIndex& index);
    void jvdbGrHresultsCellClick(const QModelIndex& index);
    void btnSelectDateClick();
    // Renaming and deletion.
    void actMynameExecute();
    void actDelRekordExecute();
    void actDelObjectExecute();
    void BitBtn1Click();

    // Widgets, by their component names.
    QWidget* Panel1 = nullptr;
    QWidget* JvGradient1 = nullptr;
    std::array<QLabel*, 7> languageBanners {}; // imgEN, imgPL, imgDE, imgFR, imgES, imgRU, imgIT
    QLabel* Image1 = nullptr;
    QFrame* Shape3 = nullptr;
    QLabel *Label1 = nullptr, *LabNazwa = nullptr, *Label3 = nullptr, *LabSN = nullptr;
    QLabel *Label4 = nullptr, *LabFV = nullptr, *Label5 = nullptr, *Label6 = nullptr;
    QPushButton* ButtonConnect = nullptr;
    QPushButton* btnRaport = nullptr;
    QPushButton* btnExportPDF = nullptr;
    QPushButton* JvBitBtn1 = nullptr;
    QPushButton* btnExportXLS = nullptr;
    QPushButton* btnSelectDate = nullptr;
    QDateEdit* dtpDataOd = nullptr;
    QDateEdit* dtpDataDo = nullptr;
    QComboBox* LangFlagsCombo1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QGroupBox* RGjednostkaT = nullptr;
    QButtonGroup* RGjednostkaTItems = nullptr;
    QWidget* Panel2 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* tsTemp = nullptr;
    QSplitter* Splitter2 = nullptr;
    QWidget *Panel8 = nullptr, *Panel9 = nullptr, *Panel5 = nullptr, *Panel4 = nullptr;
    QPushButton *JvBitBtn6 = nullptr, *JvBitBtn7 = nullptr, *JvBitBtn8 = nullptr;
    QTableView* JvDBUGTempObjects = nullptr;
    QTableView* JvDBUGTemp_details = nullptr;
    QAction *actChart = nullptr, *actMyname = nullptr, *actDelRekord = nullptr,
            *actDelObject = nullptr;
    // "Limits…" on the object list's context menu and its dialog, created with the window.
    QAction* actLimits = nullptr;
    // The reports on the "Report" button's menu.
    QAction* actReportMeasurement = nullptr;
    QAction* actReportSummary = nullptr;
    QMenu* PopReport = nullptr;
    QToolButton* btnRaportMenu = nullptr;
    // Previews the summary report of the marked objects over parent.
    void actReportSummaryExecute(QWidget* parent);
    TFormLimits* FormLimits = nullptr;
    void actLimitsExecute();
    // The alarm limits of an object, read once and kept until the dialog changes them.
    TemperatureLimits limitsOf(int objectKey);
    void addLimitsTextSlots(class TranslationClient& client);
    QMenu* PopABobjectT = nullptr;
    QMenu* PopABresult = nullptr;
    QTimer* Timer1 = nullptr;

    int RGjednostkaTIndex() const;
    void setRGjednostkaTIndex(int index);

    // The window's frame within available (the screen without its panels), given the frame's
    // margins: the designed or saved size where it fits, else as much of it as fits, moved so
    // that nothing lies out of reach. Returns the client geometry.
    static QRect fittedGeometry(const QRect& client, const QMargins& frame, const QRect& available);

    // Commands that need the database; disabled while it is not open.
    QList<QWidget*> dataControls() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // "Stop the import and close?": true for yes.
    bool askStopImport();
    void saveSettings();
    void buildWindow();
    void buildTopPanel();
    void buildLowerPanel();
    void buildActions();
    void buildLimits();
    void buildSummaryReport();
    void ensureSummaryReport();
    void placeTopRightControls();
    // The current language's banner in front, the header labels and controls before it.
    void showLanguageBanner();
    // A designed or saved window larger than the screen is brought within it.
    void keepWithinScreen();
    // Qt's texts and the calendars follow the language; dates and numbers keep the system's.
    void followLanguageInQt();
    void setDataCommandsEnabled(bool enabled);
    void showError(const QString& message);
    void connectListHandlers();
    // Runs a handler; an error it raises ends it and shows the standard error box.
    template <class F> void guarded(F&& handler);

    std::unique_ptr<MeasurementStore> m_store;
    QHash<int, TemperatureLimits> m_limitsCache;
    std::unique_ptr<MeasurementLists> m_lists;
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<D2xx> m_d2xx;
    std::unique_ptr<MeasurementReport> m_report;
    std::unique_ptr<class SummaryReport> m_summary;
    std::unique_ptr<FileDialogChooser> m_saveChooser;
    std::unique_ptr<InfoFormExportView> m_exportView;
    std::unique_ptr<MeasurementExports> m_exports;
    class TranslationClient* m_translation = nullptr;
    QtTranslations m_qtTranslations;
    QString m_dataExportFilter;
    bool m_importRunning = false;
    bool m_stopImport = false;
    bool m_closeAfterImport = false;
    bool m_quitRequested = false;
    bool m_askingStop = false;
    std::unique_ptr<class CursorBusyIndicator> m_busy;
    DataSetModel* m_objectsModel = nullptr;
    DataSetModel* m_resultsModel = nullptr;
    QString m_settingsPath;
    QString m_databaseFile;
    SharedWindows m_windows;
    struct GridSort {
        int column = -1;
        bool ascending = true;
    };
    GridSort m_objectsSort, m_resultsSort;
    bool m_shown = false;
    bool m_databaseReady = false;
    bool m_settingsSaved = false;
};
