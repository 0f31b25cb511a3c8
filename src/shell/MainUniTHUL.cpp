#include "shell/MainUniTHUL.h"

#include "common/AppLocations.h"
#include "device/Clock.h"
#include "device/CombinedD2xx.h"
#include "device/FTDIchip.h"
#include "device/LoggerImport.h"
#include "device/SimulatedD2xx.h"
#include "dialogs/UnInfo.h"
#include "dialogs/UnProgres.h"
#include "localization/LanguageNumber.h"
#include "localization/ui/TranslationClient.h"
#include "output/MeasurementReport.h"
#include "output/chart/JpegExport.h"
#include "output/chart/UnChart.h"
#include "output/export/MeasurementExports.h"
#include "output/export/ui/ExportDialogs.h"
#include "output/preview/ReportPreview.h"
#include "shell/ErrorBox.h"
#include "shell/FormStorage.h"
#include "store/DatabaseLocation.h"
#include "shell/ImportWiring.h"
#include "shell/SpreadsheetProbe.h"
#include "store/DataSetModel.h"
#include "store/DatabaseHome.h"
#include "store/DisplayFormat.h"
#include "store/MeasurementLists.h"
#include "store/MeasurementStore.h"

#include <QInputDialog>
#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSplitter>
#include <QTableView>

// The busy pointer while a database command runs.
class CursorBusyIndicator : public BusyIndicator {
public:
    void beginBusy() override { QApplication::setOverrideCursor(Qt::WaitCursor); }
    void endBusy() override { QApplication::restoreOverrideCursor(); }
};

TMainUniTHULForm::TMainUniTHULForm(
    const QString& programPath, const QString& settingsPath, QWidget* parent)
    : QMainWindow(parent)
    , ProgramPath(programPath)
    , m_store(std::make_unique<MeasurementStore>())
    , m_lists(std::make_unique<MeasurementLists>(*m_store))
    , m_clock(std::make_unique<MonotonicClock>())
    , m_busy(std::make_unique<CursorBusyIndicator>())
    , m_settingsPath(settingsPath.isEmpty() ? FormStorage::defaultPath() : settingsPath)
{
    m_store->FDConnection1.setBusyIndicator(m_busy.get());
    // Language files lie beside the program or in the installed data folder; the list exists
    // before the combo is filled.
    LangManEngine1.loadLanguages(AppLocations::sharedFiles(programPath));
    buildWindow();
    buildLimits();
    // After the grids have their models: the client records the English texts of everything.
    m_translation = new TranslationClient(this, LangManEngine1);
    addTextSlots(*m_translation);
    setProperty("dlgSaveExport.filter", MeasurementExports::DataExportFilter);

    // The grids and their data sets share one current row.
    for (auto [view, ds] : { std::pair { JvDBUGTempObjects, &m_store->FDQObiekty },
             std::pair { JvDBUGTemp_details, &m_store->FDQWyniki } }) {
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [ds](const QModelIndex& current) {
                if (current.isValid() && ds->isOpen() && current.row() != ds->currentRow())
                    ds->setCurrentRow(current.row());
            });
        connect(ds, &DataSet::afterScroll, view, [view, ds] {
            int row = ds->currentRow();
            if (row >= 0 && view->currentIndex().row() != row)
                view->setCurrentIndex(view->model()->index(row, 0));
        });
    }
    connect(
        LangFlagsCombo1, &QComboBox::activated, this, [this] { LangFlagsCombo1ChangeLanguage(); });
    connect(&LangManEngine1, &LanguageEngine::languageChanged, this,
        &TMainUniTHULForm::followLanguageInQt);
    followLanguageInQt();
    connectListHandlers();
    setDataCommandsEnabled(false);
}

TMainUniTHULForm::~TMainUniTHULForm()
{
    FtdiRS.reset();
    m_exports.reset();
    m_report.reset();
    // The grids' models go before the data sets they show.
    JvDBUGTempObjects->setModel(nullptr);
    JvDBUGTemp_details->setModel(nullptr);
}

QList<QWidget*> TMainUniTHULForm::dataControls() const
{
    return { ButtonConnect, btnRaport, btnExportPDF, JvBitBtn1, btnExportXLS, btnSelectDate,
        JvBitBtn6, JvBitBtn7, JvBitBtn8, JvDBUGTempObjects, JvDBUGTemp_details };
}

void TMainUniTHULForm::setDataCommandsEnabled(bool enabled)
{
    for (QAction* a : { actChart, actMyname, actDelRekord, actDelObject })
        a->setEnabled(enabled);
    for (QWidget* w : dataControls())
        w->setEnabled(enabled);
}

void TMainUniTHULForm::showError(const QString& message) { showErrorBox(this, message); }

int TMainUniTHULForm::RGjednostkaTIndex() const { return RGjednostkaTItems->checkedId(); }

void TMainUniTHULForm::setRGjednostkaTIndex(int index)
{
    QAbstractButton* item = RGjednostkaTItems->button(index);
    if (!item || item->isChecked())
        return;
    item->setChecked(true);
    // Setting the index acts like a click, so a stored Fahrenheit choice switches the list.
    RGjednostkaTClick();
}

void TMainUniTHULForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;

    FormStorage storage(m_settingsPath);
    try {
        MainWindowSettings s = storage.load();
        if (s.geometry.isValid()) {
            resize(s.geometry.size());
            move(s.geometry.topLeft());
        }
        if (s.windowState == MainWindowSettings::WindowState::Maximized)
            setWindowState(windowState() | Qt::WindowMaximized);
        dtpDataOd->setDate(s.dateFrom);
        dtpDataDo->setDate(s.dateTo);
        centralWidget()->layout()->activate();
        tsTemp->layout()->activate();
        Splitter2->setSizes({ s.panel8Width,
            qMax(1, Splitter2->width() - s.panel8Width - Splitter2->handleWidth()) });
        setRGjednostkaTIndex(s.temperatureScale);
    } catch (const ThulError& e) {
        showError(e.message());
    }
    // Queued, so that the window is painted before the database is opened, and framed.
    QMetaObject::invokeMethod(
        this,
        [this] {
            keepWithinScreen();
            FormShow();
        },
        Qt::QueuedConnection);
}

void TMainUniTHULForm::FormShow()
{
    if (ProgramPath.isEmpty())
        ProgramPath = QCoreApplication::applicationDirPath();
    if (!ProgramPath.endsWith(QLatin1Char('/')))
        ProgramPath += QLatin1Char('/');
    FlagaJest = false;
    const QString shared = AppLocations::sharedFiles(ProgramPath);
    m_report = std::make_unique<MeasurementReport>(
        *m_store, shared, [this] { return GetActLangNbr(); },
        [this] { return RGjednostkaTIndex(); });
    m_report->addExport(JpegExport::jpegReportExport());
    registerPreviewExports(*m_report, this, [this](QWidget* w) { return translateWindow(w); });
    if (m_windows.InfoForm) {
        m_saveChooser = std::make_unique<FileDialogChooser>(this);
        m_exportView = std::make_unique<InfoFormExportView>(*m_windows.InfoForm, m_windows.ProgresForm);
        m_exports = std::make_unique<MeasurementExports>(
            *m_report, *m_store, *m_saveChooser, *m_exportView, [this](int i) { return phrase(i); },
            [this] { return IsExcelExport; }, [this] { return IsOpenOffExport; });
        if (!m_dataExportFilter.isEmpty())
            m_exports->dlgSaveExport.filter = m_dataExportFilter;
    }
    if (m_windows.WykresForm)
        m_windows.WykresForm->setReport(&m_report->frxReport1, shared);

    // Without its database the window still offers what needs none (language, contact).
    try {
        const QString location = DatabaseHome::choose(m_databaseFile, ProgramPath, m_settingsPath);
        askServerPasswordIfNeeded(location);
        m_store->openDatabase(location);
        // The server first: the desktop adds the program's name to a title that does not end
        // with it, which would name the company twice.
        if (m_store->FDConnection1.location().isServer())
            setWindowTitle(m_store->FDConnection1.location().text() + QStringLiteral(" \u2014 ")
                + windowTitle());
        if (!m_d2xx)
            m_d2xx = createSystemD2xx();
        FtdiRS = std::make_unique<tftdichip>(*m_d2xx);
        FlagaJest = false;
        m_store->openTables();
        m_databaseReady = true;
        setDataCommandsEnabled(true);
        RefreshObjects(QString());
    } catch (const ThulError& e) {
        if (!m_databaseReady)
            m_store->FDConnection1.close();
        showError(e.message());
    }

    if (!m_databaseReady) {
        // No stored choice to apply: the window stays English, and so does its banner.
        showLanguageBanner();
    } else {
        int stored = m_store->FDTableKonfig.fieldValue(QStringLiteral("LANG")).toInt();
        // A stored position that no longer exists selects nothing: the code is empty, nothing
        // is translated and the combo shows English again.
        LangFlagsCombo1->setCurrentIndex(
            stored >= 0 && stored < LangFlagsCombo1->count() ? stored : -1);
        LangManEngine1.Translate(LangManEngine1.GetISOCode(LangFlagsCombo1->currentIndex()));
        try {
            LangFlagsCombo1ChangeLanguage();
        } catch (const ThulError& e) {
            showError(e.message());
        }
    }

    IsOpenOffExport = hasDesktopHandler(CalcMimeType);
    IsExcelExport = hasDesktopHandler(ExcelMimeType);
}

void TMainUniTHULForm::keepWithinScreen()
{
    if (isMaximized() || isFullScreen() || !screen())
        return;
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
        outer.right() - inner.right(), outer.bottom() - inner.bottom());
    // A window manager that has not framed the window yet: room for a usual frame is kept.
    if (frame.isNull())
        frame = QMargins(4, 32, 4, 4);
    const QRect fitted = fittedGeometry(inner, frame, screen()->availableGeometry());
    if (fitted != inner)
        setGeometry(fitted);
}

QRect TMainUniTHULForm::fittedGeometry(
    const QRect& client, const QMargins& frame, const QRect& available)
{
    const QRect room = available.marginsRemoved(frame);
    if (room.isEmpty())
        return client;
    QRect fitted(client.topLeft(), client.size().boundedTo(room.size()));
    // Moved only as far as needed to bring the whole frame within reach.
    if (fitted.right() > room.right())
        fitted.moveRight(room.right());
    if (fitted.bottom() > room.bottom())
        fitted.moveBottom(room.bottom());
    if (fitted.left() < room.left())
        fitted.moveLeft(room.left());
    if (fitted.top() < room.top())
        fitted.moveTop(room.top());
    return fitted;
}

int TMainUniTHULForm::GetActLangNbr() const
{
    return languageNumberForIsoCode(LangManEngine1.GetISOCode(LangFlagsCombo1->currentIndex()));
}

void TMainUniTHULForm::LangFlagsCombo1ChangeLanguage()
{
    if (m_databaseReady) {
        DataSet& konfig = m_store->FDTableKonfig;
        konfig.edit();
        konfig.setFieldValue(QStringLiteral("LANG"), qMax(0, LangFlagsCombo1->currentIndex()));
        konfig.post();
    }
    showLanguageBanner();
    ButtonConnect->setFocus();
}

void TMainUniTHULForm::showLanguageBanner()
{
    languageBanners[GetActLangNbr()]->raise();
    // Raising reorders the children, so walk a copy taken before.
    const QObjectList components = Panel1->children();
    for (QObject* child : components) {
        auto* l = qobject_cast<QLabel*>(child);
        if (l && l->pixmap().isNull() && l->property("tag").toInt() == 11)
            l->raise();
    }
    // Windowed controls always stay in front of pictures and labels.
    Shape3->raise();
    for (QObject* child : components) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && !qobject_cast<QLabel*>(w) && w != JvGradient1 && w != Shape3)
            w->raise();
    }
}

void TMainUniTHULForm::followLanguageInQt()
{
    const QString code = LangManEngine1.currentIsoCode();
    m_qtTranslations.use(code);
    // The calendar's month and day names are words of the interface; the date shown in the
    // field keeps the system's format.
    const QLocale system;
    const QLocale calendar(QLocale(code).language(), system.territory());
    for (QDateEdit* picker : { dtpDataOd, dtpDataDo }) {
        QCalendarWidget* popup = picker->calendarWidget();
        if (!popup)
            continue;
        popup->setLocale(calendar);
        // Seven columns as wide as the longest day name and an item view's margins: Qt's own
        // size cuts "Mo." in German.
        const QFontMetrics metrics(popup->font());
        int widest = 0;
        for (int day = Qt::Monday; day <= Qt::Sunday; ++day) {
            for (const QString& name : { calendar.dayName(day, QLocale::ShortFormat),
                     calendar.standaloneDayName(day, QLocale::ShortFormat) })
                widest = std::max(widest, metrics.horizontalAdvance(name));
        }
        popup->setMinimumWidth(7 * (widest + 10) + 2);
    }
}

TranslationClient* TMainUniTHULForm::translateWindow(QWidget* window)
{
    if (!window)
        return nullptr;
    if (TranslationClient* client = TranslationClient::of(window))
        return client;
    return new TranslationClient(window, LangManEngine1);
}

void TMainUniTHULForm::Timer1Timer()
{
    if (FlagaJest)
        return;
    LabFV->setText(QStringLiteral(" "));
    LabSN->setText(QStringLiteral(" "));
    LabNazwa->setText(QStringLiteral(" "));
}

void TMainUniTHULForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Image1->setVisible(frameGeometry().width() > 1700);
    placeTopRightControls();
}

void TMainUniTHULForm::closeEvent(QCloseEvent* event)
{
    MainWindowSettings s;
    if (isMaximized())
        s.windowState = MainWindowSettings::WindowState::Maximized;
    else if (isMinimized())
        s.windowState = MainWindowSettings::WindowState::Minimized;
    QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    s.geometry = normal;
    s.dateFrom = dtpDataOd->date();
    s.dateTo = dtpDataDo->date();
    s.panel8Width = Panel8->width();
    s.temperatureScale = RGjednostkaTIndex();
    try {
        FormStorage(m_settingsPath).save(s);
    } catch (const ThulError& e) {
        showError(e.message());
    }
    FormClose();
    event->accept();
}

void TMainUniTHULForm::FormClose() { FtdiRS.reset(); }

void TMainUniTHULForm::actChartExecute()
{
    if (m_windows.WykresForm)
        m_windows.WykresForm->openFor(*m_store, RGjednostkaTIndex(), phrase(5));
}

void TMainUniTHULForm::addTextSlots(TranslationClient& client)
{
    addLimitsTextSlots(client);
    // The file types of "Export data" follow the language; the product names stay.
    client.addTextSlot(QStringLiteral("dlgSaveExport.filter"), MeasurementExports::DataExportFilter,
        [this](const QString& filter) {
            m_dataExportFilter = filter;
            // Kept readable on the window too, beside the widgets' texts.
            setProperty("dlgSaveExport.filter", filter);
            if (m_exports)
                m_exports->dlgSaveExport.filter = filter;
        });
}

void TMainUniTHULForm::btnExportPDFClick()
{
    if (m_exports)
        m_exports->btnExportPDFClick();
}

void TMainUniTHULForm::btnExportXLSClick()
{
    if (m_exports)
        m_exports->btnExportXLSClick();
}

void TMainUniTHULForm::btnRaportClick()
{
    if (m_report)
        showReportPreview(*m_report, this, m_exportView.get(),
            [this](QWidget* w) { return translateWindow(w); });
}

void TMainUniTHULForm::setDeviceBackEnd(std::unique_ptr<D2xx> d2xx, std::unique_ptr<Clock> clock)
{
    FtdiRS.reset();
    m_d2xx = std::move(d2xx);
    m_clock = std::move(clock);
}

void TMainUniTHULForm::useSimulatedLogger()
{
    FtdiRS.reset();
    m_d2xx = SimulatedD2xx::createDemo(*m_clock);
}

QString TMainUniTHULForm::phrase(int item) const { return LangManEngine1.lexicon().GetItem(item); }

void TMainUniTHULForm::ButtonConnectClick()
{
    if (m_importRunning || !FtdiRS || !m_windows.ProgresForm || !m_windows.InfoForm)
        return;
    // While the import waits for the logger, window messages run: nothing else may change the
    // database or the lists under it, and no second import may start.
    m_importRunning = true;
    setDataCommandsEnabled(false);
    LangFlagsCombo1->setEnabled(false);
    auto restore = qScopeGuard([this] {
        m_importRunning = false;
        setDataCommandsEnabled(m_databaseReady);
        LangFlagsCombo1->setEnabled(true);
    });
    WindowImportView view(*this, *m_windows.ProgresForm, *m_windows.InfoForm);
    ProcedureImportStore store(*m_store);
    LoggerImport import(
        *FtdiRS, *m_clock, view, store, { USBPortSerial, FlagaJest, DevFirmWare, ListaPPDev },
        [this](int item) { return phrase(item); }, [this] { return GetActLangNbr(); });
    import.setLanguageCode([this] { return LangManEngine1.currentIsoCode(); });
    import.ButtonConnectClick();
}

void TMainUniTHULForm::RefreshObjects(const QString& SortClause)
{
    // Limits changed elsewhere (thulctl) show from the next re-read on.
    m_limitsCache.clear();
    m_lists->RefreshObjects(SortClause);
}

void TMainUniTHULForm::RefreshResults(const QString& SortClause)
{
    m_lists->RefreshResults(SortClause);
}

void TMainUniTHULForm::RGjednostkaTClick()
{
    int index = RGjednostkaTIndex();
    if (index == 0)
        m_resultsModel->setColumnField(2, QStringLiteral("DANE2"),
            [](const QVariant& v) { return formatTenths(v.toDouble(), QStringLiteral("°C")); });
    else if (index == 1)
        m_resultsModel->setColumnField(2, QStringLiteral("TempF"),
            [](const QVariant& v) { return formatTenths(v.toDouble(), QStringLiteral("°F")); });
}

void TMainUniTHULForm::askServerPasswordIfNeeded(const QString& location)
{
    if (!DatabaseLocation::parse(location).isServer() || !qEnvironmentVariableIsEmpty(PasswordVariable)
        || !Database::defaultCredentials().password.isEmpty())
        return;
    bool ok = false;
    const QString password = QInputDialog::getText(this, windowTitle(),
        QStringLiteral("Password for the database server %1:").arg(location), QLineEdit::Password,
        QString(), &ok);
    if (!ok)
        throw DatabaseError(QStringLiteral("No password was given for the database \"%1\".").arg(location));
    DatabaseCredentials credentials = Database::defaultCredentials();
    credentials.password = password;
    Database::setDefaultCredentials(credentials);
}
