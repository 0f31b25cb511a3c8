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
#include "output/summary/SummaryReport.h"
#include "shell/ErrorBox.h"
#include "shell/FormStorage.h"
#include "shell/ImportWiring.h"
#include "shell/SpreadsheetProbe.h"
#include "shell/StatisticsSettings.h"
#include "shell/TerminationSignals.h"
#include "store/DataSetModel.h"
#include "store/DatabaseHome.h"
#include "store/DatabaseLocation.h"
#include "store/DisplayFormat.h"
#include "store/MeasurementLists.h"
#include "store/MeasurementStore.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSessionManager>
#include <QSplitter>
#include <QTableView>
#include <algorithm>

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
    buildSummaryReport();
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

    // The desktop session ends: settings are saved now, in case the session kills the program;
    // a running import is handled like a close of the window, and "No" keeps the session.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (m_importRunning && !m_stopImport) {
            if (manager.allowsInteraction()) {
                const bool stop = askStopImport();
                manager.release();
                if (!stop) {
                    manager.cancel();
                    return;
                }
            }
            m_stopImport = true;
            m_closeAfterImport = true;
        }
        saveSettings();
    });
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

namespace {

// Narrowest a list may be made by a stored width.
constexpr int MinListWidth = 200;

// A stored position (of the frame) moved so that the window, frame included, lies on the screen
// it overlaps most (the primary one when none), as screens may have been removed or changed
// since it was saved.
QRect keptOnScreen(QRect stored, QSize frame)
{
    const QScreen* best = QGuiApplication::primaryScreen();
    qint64 bestArea = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(stored);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    if (!best)
        return stored;
    // The size stays as stored; a window larger than the screen keeps its top left corner,
    // and with it the title bar, on the screen.
    const QRect area = best->availableGeometry();
    const int width = std::min(stored.width() + frame.width(), area.width());
    const int height = std::min(stored.height() + frame.height(), area.height());
    stored.moveLeft(std::clamp(stored.left(), area.left(), area.right() - width + 1));
    stored.moveTop(std::clamp(stored.top(), area.top(), area.bottom() - height + 1));
    return stored;
}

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
            // The frame around the stored client size needs its room on the screen too.
            const QSize frame = frameGeometry().size() - geometry().size();
            const QRect placed = keptOnScreen(s.geometry, frame);
            resize(placed.size());
            move(placed.topLeft());
        }
        if (s.windowState == MainWindowSettings::WindowState::Maximized)
            setWindowState(windowState() | Qt::WindowMaximized);
        dtpDataOd->setDate(s.dateFrom);
        dtpDataDo->setDate(s.dateTo);
        centralWidget()->layout()->activate();
        tsTemp->layout()->activate();
        // A width from a damaged or foreign file must leave both lists usable.
        const int room = Splitter2->width() - Splitter2->handleWidth();
        const int left
            = std::clamp(s.panel8Width, MinListWidth, std::max(MinListWidth, room - MinListWidth));
        Splitter2->setSizes({ left, qMax(1, room - left) });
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
        m_exportView
            = std::make_unique<InfoFormExportView>(*m_windows.InfoForm, m_windows.ProgresForm);
        m_exports = std::make_unique<MeasurementExports>(
            *m_report, *m_store, *m_saveChooser, *m_exportView, [this](int i) { return phrase(i); },
            [this] { return IsExcelExport; }, [this] { return IsOpenOffExport; });
        if (!m_dataExportFilter.isEmpty())
            m_exports->dlgSaveExport.filter = m_dataExportFilter;
        m_exports->setActivationKelvin([this] { return loadActivationKelvin(m_settingsPath); });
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
        // The engine has put its own signal handlers in place of ours.
        TerminationSignals::afterAttach();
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
    if (m_importRunning) {
        // The import runs further down this very stack and uses the channel: the window closes
        // only once the import has stopped at a safe point and unwound.
        event->ignore();
        if (m_stopImport || m_askingStop)
            return;
        if (!m_quitRequested && !askStopImport())
            return;
        m_stopImport = true;
        m_closeAfterImport = true;
        return;
    }
    saveSettings();
    FormClose();
    event->accept();
}

void TMainUniTHULForm::saveSettings()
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
        if (!m_quitRequested)
            showError(e.message());
    }
}

bool TMainUniTHULForm::askStopImport()
{
    // Texts of the seven languages in the order of the language numbers.
    static const char* const questions[] = {
        "The logger is being read.\nStop reading and close the program?\nEverything stored so "
        "far is kept.",
        "Trwa odczyt rejestratora.\nPrzerwać odczyt i zamknąć program?\nDotąd zapisane dane "
        "pozostaną.",
        "Der Logger wird gerade ausgelesen.\nAuslesen abbrechen und das Programm schließen?\n"
        "Bereits gespeicherte Daten bleiben erhalten.",
        "Lecture de l'enregistreur en cours.\nArrêter la lecture et fermer le programme ?\n"
        "Les données déjà enregistrées sont conservées.",
        "Se está leyendo el registrador.\n¿Detener la lectura y cerrar el programa?\nLos datos "
        "ya guardados se conservan.",
        "Идёт чтение регистратора.\nПрервать чтение и закрыть программу?\nУже сохранённые "
        "данные останутся.",
        "Lettura del registratore in corso.\nInterrompere la lettura e chiudere il programma?\n"
        "I dati già salvati vengono mantenuti.",
    };
    const int language = std::clamp(GetActLangNbr(), 0, 6);
    m_askingStop = true;
    auto done = qScopeGuard([this] { m_askingStop = false; });
    QMessageBox box(QMessageBox::Question, windowTitle(), QString::fromUtf8(questions[language]),
        QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("stopImportQuestion"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void TMainUniTHULForm::quitWhenIdle()
{
    m_quitRequested = true;
    if (m_importRunning) {
        // ButtonConnectClick comes back here once the import has unwound.
        m_stopImport = true;
        m_closeAfterImport = true;
    }
    // A modal dialog runs its own loop; cancelled, it returns as if the user had cancelled.
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            modal->hide();
    }
    if (m_importRunning)
        return;
    close();
    QCoreApplication::quit();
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
        showReportPreview(
            *m_report, this, m_exportView.get(), [this](QWidget* w) { return translateWindow(w); },
            [this](QWidget* preview) { actReportSummaryExecute(preview); });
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
    // Disabling the focused START button hands the focus on, to the "from:" date where a stray
    // key would change the date: it goes back where it was afterwards.
    QPointer<QWidget> focused = focusWidget();
    setDataCommandsEnabled(false);
    LangFlagsCombo1->setEnabled(false);
    auto restore = qScopeGuard([this, focused] {
        m_importRunning = false;
        setDataCommandsEnabled(m_databaseReady);
        LangFlagsCombo1->setEnabled(true);
        if (focused && focused->isEnabled())
            focused->setFocus();
    });
    m_stopImport = false;
    auto closeLater = qScopeGuard([this] {
        // Only now, with the import unwound, may the window close and the channel go.
        if (!m_closeAfterImport)
            return;
        m_closeAfterImport = false;
        QMetaObject::invokeMethod(
            this, [this] { m_quitRequested ? quitWhenIdle() : (void)close(); },
            Qt::QueuedConnection);
    });
    WindowImportView view(*this, *m_windows.ProgresForm, *m_windows.InfoForm);
    ProcedureImportStore store(*m_store);
    LoggerImport import(
        *FtdiRS, *m_clock, view, store, { USBPortSerial, FlagaJest, DevFirmWare, ListaPPDev },
        [this](int item) { return phrase(item); }, [this] { return GetActLangNbr(); });
    import.setLanguageCode([this] { return LangManEngine1.currentIsoCode();
});
try {
    import.ButtonConnectClick();
} catch (const ImportStopped&) {
    // Stopped as asked: what was stored is complete; the lists show it.
    try {
        RefreshObjects(QString());
    } catch (const ThulError&) {
    }
}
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
    if (!DatabaseLocation::parse(location).isServer()
        || !qEnvironmentVariableIsEmpty(PasswordVariable)
        || !Database::defaultCredentials().password.isEmpty())
        return;
    bool ok = false;
    const QString password = QInputDialog::getText(this, windowTitle(),
        QStringLiteral("Password for the database server %1:").arg(location), QLineEdit::Password,
        QString(), &ok);
    if (!ok)
        throw DatabaseError(
            QStringLiteral("No password was given for the database \"%1\".").arg(location));
    DatabaseCredentials credentials = Database::defaultCredentials();
    credentials.password = password;
    Database::setDefaultCredentials(credentials);
}
