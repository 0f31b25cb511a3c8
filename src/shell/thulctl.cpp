// thulctl: the import and the exports without a window, for scheduled use.
//   thulctl [--database FILE] import [--simulate]
//   thulctl [--database FILE] export --format pdf|xls|ods|txt --out FILE [--locale NAME]
//   thulctl [--database FILE] summary [--format text|csv|json] [--fahrenheit]
//   thulctl [--database FILE] limits OBJECT [--lower C] [--upper C] [--clear]
// An import ended by SIGTERM, SIGINT or SIGHUP exits with 128 + the signal's number.
// Works on the same database as the desktop program (DatabaseHome), with the language stored in
// it and the temperature scale of the user's window settings.
#include "common/AppLocations.h"
#include "device/Clock.h"
#include "device/CombinedD2xx.h"
#include "device/FTDIchip.h"
#include "device/LoggerImport.h"
#include "device/SimulatedD2xx.h"
#include "localization/LanguageEngine.h"
#include "localization/LanguageNumber.h"
#include "output/MeasurementReport.h"
#include "output/export/MeasurementExports.h"
#include "shell/FormStorage.h"
#include "shell/StatisticsSettings.h"
#include "shell/TerminationSignals.h"
#include "shell/ThulctlStatistics.h"
#include "store/DatabaseHome.h"
#include "store/DatabaseLocation.h"
#include "store/MeasurementStore.h"
#include "store/ProcedureImportStore.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QLocale>
#include <QTextStream>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

enum ExitCode { Success = 0, Failure = 1, NoLogger = 2, ImportFailed = 3, Usage = 64 };

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

// What the progress window and the information dialog would show, as lines of text.
class ConsoleImportView : public ImportView {
public:
    explicit ConsoleImportView(const DesignedLexicon&) { }
    ImportLabel lastFailure = ImportLabel::Search;
    bool failed = false;

    void setLabelVisible(ImportLabel label, bool visible) override
    {
        if (!visible)
            return;
        if (label == ImportLabel::NoAccess || label == ImportLabel::InUse) {
            failed = true; // explained on standard error by showFailureMessage
            lastFailure = label;
        }
        if (label == ImportLabel::NoDevice || label == ImportLabel::Error) {
            failed = true;
            lastFailure = label;
            out() << (label == ImportLabel::NoDevice ? "Device not connected" : "Import error")
                  << Qt::endl;
        }
    }
    void setBar(int position) override
    {
        err() << "\r" << position << " %" << (position == 100 ? "\n" : "") << Qt::flush;
    }
    void showProgress() override { }
    void hideProgress() override { }
    void processMessages() override { }
    void setBusy(bool) override { }
    void setIdentity(
        const QString& firmware, const QString& serialNumber, const QString& name) override
    {
        err() << name << "  SN: " << serialNumber << "  FV: " << firmware << Qt::endl;
    }
    void showResult(const QString& message) override { out() << message << Qt::endl; }
    void showFailureMessage(const QString& message) override { err() << message << Qt::endl; }
    void refreshLists() override { }
    // A termination signal stops the import at its next safe point.
    bool stopRequested() const override { return TerminationSignals::received() != 0; }
};

// A server database without a password from the environment or the settings: ask on the
// terminal with the echo off; a scheduled run without a terminal gets told how to give one.
void askServerPassword(const QString& location)
{
    if (!DatabaseLocation::parse(location).isServer()
        || !qEnvironmentVariableIsEmpty(PasswordVariable)
        || !Database::defaultCredentials().password.isEmpty())
        return;
    if (!::isatty(STDIN_FILENO))
        throw DatabaseError(QStringLiteral("No password for the database \"%1\": set %2, or "
                                           "PasswordFile in the settings' [Database] section.")
                                .arg(location, QString::fromLatin1(PasswordVariable)));
    err() << "Password for " << location << ": " << Qt::flush;
    termios saved {};
    ::tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    QTextStream in(stdin);
    const QString password = in.readLine();
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    err() << Qt::endl;
    DatabaseCredentials credentials = Database::defaultCredentials();
    credentials.password = password;
    Database::setDefaultCredentials(credentials);
}

// The user's database, its device row and its stored language.
struct Workplace {
    QString programPath = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    // Templates and language files: beside the program or in the installed data folder.
    QString sharedFiles = AppLocations::sharedFiles(programPath);
    MeasurementStore store { QStringLiteral("thulctl") };
    LanguageEngine languages;

    void open(const QString& databaseFile)
    {
        const QString location
            = DatabaseHome::choose(databaseFile, programPath, FormStorage::defaultPath());
        askServerPassword(location);
        store.openDatabase(location);
        store.openTables();
        languages.loadLanguages(sharedFiles);
        int position = store.FDTableKonfig.fieldValue(QStringLiteral("LANG")).toInt();
        languages.Translate(languages.GetISOCode(position));
    }
    int languageNumber() const { return languageNumberForIsoCode(languages.currentIsoCode()); }
};

int runImport(Workplace& place, bool simulate)
{
    MonotonicClock clock;
    std::unique_ptr<D2xx> usb
        = simulate ? std::unique_ptr<D2xx>(SimulatedD2xx::createDemo(clock)) : createSystemD2xx();
    tftdichip FtdiRS(*usb);
    QByteArray serial, firmware;
    bool shown = false;
    PPDeviceList list;
    ConsoleImportView view(place.languages.lexicon());
    ProcedureImportStore importStore(place.store);
    LoggerImport import(
        FtdiRS, clock, view, importStore, { serial, shown, firmware, list },
        [&place](int item) { return place.languages.lexicon().GetItem(item); },
        [&place] { return place.languageNumber(); });
    import.setLanguageCode([&place] { return place.languages.currentIsoCode();
});
int read = 0;
try {
    read = import.ButtonConnectClick();
} catch (const ImportStopped&) {
    // Every object stored so far is complete; the exit status says the import is not.
    const int signal = TerminationSignals::received();
    err() << "Import stopped by signal " << signal << "." << Qt::endl;
    return 128 + signal;
}
if (read >= 0)
    return Success;
// A logger that is missing or may not be opened: nothing was read from it.
const bool noLogger = view.lastFailure == ImportLabel::NoDevice
    || view.lastFailure == ImportLabel::NoAccess || view.lastFailure == ImportLabel::InUse;
return noLogger ? NoLogger : ImportFailed;
}

QString exportFormatNames(const char* separator)
{
    QStringList names;
    for (const ExportFormatInfo& info : exportFormats())
        names << QLatin1String(info.name);
    return names.join(QLatin1String(separator));
}

int runExport(Workplace& place, const QString& formatName, const QString& path)
{
    const std::optional<ExportFormat> format = exportFormatNamed(formatName);
    if (!format || path.isEmpty()) {
        err() << "thulctl export --format " << exportFormatNames("|") << " --out FILE" << Qt::endl;
        return Usage;
    }
    int scale = 0;
    try {
        scale = FormStorage(FormStorage::defaultPath()).load().temperatureScale;
    } catch (const ThulError& e) {
        // The export goes on in Celsius; the user learns why.
        err() << e.message() << Qt::endl;
    }
    MeasurementReport report(
        place.store, place.sharedFiles, [&place] { return place.languageNumber(); },
        [scale] { return scale; });
    exportMeasurementReport(report, place.store, *format, path,
        place.languages.lexicon().GetItem(9),
        [] { return loadActivationKelvin(FormStorage::defaultPath()); });
    return Success;
}

} // namespace

int main(int argc, char** argv)
{
    // SIGTERM, SIGINT and SIGHUP: the import stops at a safe point, an export finishes its file;
    // then the database is detached as on every other way out. Held back before any thread
    // exists, so that every thread, the engine's too, holds them back.
    TerminationSignals::holdBack();
    // No display is needed: pages are drawn offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("thulctl"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral(
            "Imports a THUL logger, exports the marked measurements or sums them up without a "
            "window.\n\n")
        + DatabaseHome::description());
    parser.addHelpOption();
    parser.addPositionalArgument(
        QStringLiteral("command"), QStringLiteral("import, export, summary or limits"));
    parser.addOption({ QStringLiteral("database"),
        QStringLiteral("Work on this database file, or on host[/port]:path on a Firebird server."),
        QStringLiteral("file") });
    parser.addOption({ QStringLiteral("simulate"),
        QStringLiteral("Import from the built-in simulated logger.") });
    parser.addOption({ QStringLiteral("format"),
        QStringLiteral("Export format: %1; summary: text, csv or json.")
            .arg(exportFormatNames(", ")),
        QStringLiteral("format") });
    parser.addOption(
        { QStringLiteral("out"), QStringLiteral("File to write."), QStringLiteral("file") });
    parser.addOption({ QStringLiteral("locale"),
        QStringLiteral("Write the numbers and dates of exported files as in this locale, e.g. "
                       "de_DE, en_US or pl_PL. By default they follow the locale of the "
                       "environment (LC_ALL, else LC_NUMERIC and LC_TIME, else LANG), as in the "
                       "desktop program; a scheduled job under cron usually has LANG=C, the C "
                       "locale."),
        QStringLiteral("name") });
    ThulctlStatistics::addOptions(parser);
    parser.process(app);
    if (parser.isSet(QStringLiteral("locale"))) {
        const QString name = parser.value(QStringLiteral("locale"));
        const QLocale locale(name);
        // An unknown name gives the C locale: say so rather than write other numbers.
        const bool isC = name == u"C" || name == u"POSIX" || name.startsWith(u"C.");
        if (name.isEmpty() || (locale.language() == QLocale::C && !isC)) {
            err() << "Unknown locale \"" << name << "\": give e.g. de_DE, en_US or pl_PL."
                  << Qt::endl;
            return Usage;
        }
        QLocale::setDefault(locale);
    }
    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    const QStringList commands { QStringLiteral("import"), QStringLiteral("export"),
        QStringLiteral("summary"), QStringLiteral("limits") };
    if (!commands.contains(command)) {
        err() << parser.helpText();
        return Usage;
    }

    try {
        Workplace place;
        place.open(parser.value(QStringLiteral("database")));
        if (command == QLatin1String("import"))
            return runImport(place, parser.isSet(QStringLiteral("simulate")));
        if (command == QLatin1String("summary"))
            return ThulctlStatistics::runSummary(place.store, parser,
                loadActivationKelvin(FormStorage::defaultPath()), out(), err());
        if (command == QLatin1String("limits"))
            return ThulctlStatistics::runLimits(place.store, parser, out(), err());
        return runExport(
            place, parser.value(QStringLiteral("format")), parser.value(QStringLiteral("out")));
    } catch (const ThulError& e) {
        err() << e.message() << Qt::endl;
        return Failure;
    }
}
