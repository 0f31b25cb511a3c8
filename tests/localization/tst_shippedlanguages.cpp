#include "WindowTexts.h"
#include "device/LoggerImport.h"
#include "dialogs/ULimits.h"
#include "dialogs/UnInfo.h"
#include "dialogs/UnKontakt.h"
#include "dialogs/UnProgres.h"
#include "localization/LanguageEngine.h"
#include "localization/LanguageNumber.h"
#include "localization/ui/TranslationClient.h"
#include "output/chart/UnChart.h"
#include "output/export/ui/ExportDialogs.h"
#include "output/preview/ReportPreview.h"
#include "shell/THULData.h"
#include "store/Database.h"
#include "support/TestDatabase.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineSeries>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSvgRenderer>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

// The language files shipped with the application, against the windows as the program itself
// builds and wires them: a started main window over a real database, its dialogs, the report
// preview and the plain text options. Every file carries exactly the windows' keys and all
// phrases; picking a language in the combo puts every text of every window into it, with nothing
// left in English and nothing wider than its control.
class TestShippedLanguages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fileIsWellFormed_data();
    void fileIsWellFormed();
    void fileHasExactlyTheWindowsKeys_data();
    void fileHasExactlyTheWindowsKeys();
    void fileHasTheWholePhraseList_data();
    void fileHasTheWholePhraseList();
    void importMessageAgreesWithTheCount_data();
    void importMessageAgreesWithTheCount();
    void pickTranslatesEveryWindow_data();
    void pickTranslatesEveryWindow();
    void smallerWindowsFollowThePick_data();
    void smallerWindowsFollowThePick();
    void backToEnglish();
    void bannerInEveryLanguage_data();
    void bannerInEveryLanguage();

private:
    using Keys = QHash<QString, QHash<QString, QString>>; // window -> key -> design text
    void addFileRows();
    TMainUniTHULForm& main() { return m_app->MainUniTHULForm; }
    QList<QWidget*> residentWindows();
    void pick(int position);
    // Runs check on the report preview, and on the plain text options opened from it, both as
    // the main window's "Report" command opens them; closes them afterwards.
    void withTransientWindows(const std::function<void(QWidget*)>& check);
    void recordKeys(QWidget* window);
    void checkWindow(QWidget* window, const LanguageFile& file);
    // As the program's folder holds it, beside its flag.
    std::optional<LanguageFile> shippedFile(const QString& code) const
    {
        return LanguageFile::read(QDir(m_db->folder()).filePath(code + QStringLiteral(".lng")));
    }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<THULData> m_app;
    Keys m_keys;
    QStringList m_failures;
};

namespace {
const QStringList shippedCodes { "pl", "de", "fr", "es", "ru", "it" };

QString langDir() { return QStringLiteral(THUL_LANG_DIR); }

// With THUL_SHOTS set to a folder (tests/language-shots.sh does so), keeps a picture of the
// window there for a look by eye.
void keepShot(QWidget* window, const QString& code, QString name = QString())
{
    const QString folder = qEnvironmentVariable("THUL_SHOTS");
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    if (name.isEmpty())
        name = window->objectName();
    window->grab().save(QDir(folder).filePath(QStringLiteral("%1_%2.png").arg(name, code)));
}

// The progress window shows one status line at a time: one picture with each in turn.
void keepProgressShot(TProgresForm& progress, const QString& code)
{
    if (qEnvironmentVariable("THUL_SHOTS").isEmpty())
        return;
    const QList<QLabel*> lines { progress.LabSearch, progress.LabNodevice, progress.LabImport,
        progress.LabError, progress.LabNoaccess, progress.LabBusy };
    QList<bool> hidden;
    for (QLabel* line : lines)
        hidden << line->isHidden();
    QImage all(progress.width(), progress.height() * int(lines.size()), QImage::Format_RGB32);
    QPainter painter(&all);
    for (int i = 0; i < lines.size(); ++i) {
        for (QLabel* line : lines)
            line->setHidden(line != lines.at(i));
        painter.drawPixmap(0, i * progress.height(), progress.grab());
    }
    painter.end();
    for (int i = 0; i < lines.size(); ++i)
        lines.at(i)->setHidden(hidden.at(i));
    all.save(QDir(qEnvironmentVariable("THUL_SHOTS"))
                 .filePath(QStringLiteral("ProgresForm_%1.png").arg(code)));
}

// Schedules action for the next modal window that is not current now, from inside its loop.
void whenModalOpens(std::function<void(QWidget*)> action)
{
    QWidget* before = QApplication::activeModalWidget();
    QTimer::singleShot(0, qApp, [action, before] {
        QWidget* modal = nullptr;
        QTRY_VERIFY((modal = QApplication::activeModalWidget()) && modal != before);
        action(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
}

QString shownCaption(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* box = qobject_cast<QGroupBox*>(w))
        return box->title();
    return QString();
}

// Where the text does not fit: empty when it does.
QString overflow(QWidget* w)
{
    const QString text = shownCaption(w);
    if (!TranslationClient::isTranslatable(text))
        return QString();
    const QFontMetrics fm(w->font());
    if (auto* label = qobject_cast<QLabel*>(w)) {
        const QRect room = label->contentsRect();
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect need = fm.boundingRect(QRect(0, 0, room.width(), 10000), flags, text);
        // A line's leading below the descent may be cut; a line itself may not.
        if (need.width() > room.width() || need.height() > room.height() + fm.leading() + 2)
            return QStringLiteral("needs %1x%2, has %3x%4")
                .arg(need.width())
                .arg(need.height())
                .arg(room.width())
                .arg(room.height());
        return QString();
    }
    if (auto* box = qobject_cast<QGroupBox*>(w)) {
        const int need = fm.horizontalAdvance(box->title()) + 12;
        return need > box->width() ? QStringLiteral("needs %1, has %2").arg(need).arg(box->width())
                                   : QString();
    }
    // Buttons: the caption, the glyph and the style's margins.
    const int need = w->sizeHint().width();
    return need > w->width() ? QStringLiteral("needs %1, has %2").arg(need).arg(w->width())
                             : QString();
}
}

void TestShippedLanguages::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY(m_db->isValid());
    const QDir folder(m_db->folder());
    // The application's folder as the build lays it out: language files, flags, templates.
    for (const QString& code : shippedCodes) {
        QVERIFY(QFile::copy(langDir() + QStringLiteral("/%1.lng").arg(code),
            folder.filePath(code + QStringLiteral(".lng"))));
        QVERIFY(QFile::copy(QStringLiteral(THUL_PICTURES_DIR "/flag_%1.svg").arg(code),
            folder.filePath(QStringLiteral("flag_%1.svg").arg(code))));
    }
    const QDir installed(QStringLiteral(THUL_BIN_DIR));
    for (const QString& f : installed.entryList({ QStringLiteral("MervTHUL*") }, QDir::Files))
        QVERIFY(QFile::copy(installed.filePath(f), folder.filePath(f)));
    {
        // One marked object with a marked result, so that the report has a page.
        Database db(QStringLiteral("fill"));
        db.setDatabaseName(m_db->path());
        db.open();
        db.exec(QStringLiteral("insert into OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV, "
                               "NAZWA_LONG, REZI2) values (1, 14, 1, 'Probe 1', 'Cold room', 1)"));
        db.exec(QStringLiteral("insert into WYNIKI (IDOB, DATACZAS, DANE2, REZI1) values (1, "
                               "'2024-05-03 07:00', -17.8, 1)"));
    }
    m_app
        = std::make_unique<THULData>(m_db->folder(), folder.filePath(QStringLiteral("Mervo.cfp")));
    main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&main()));
    QTRY_VERIFY(main().databaseReady());
    QCOMPARE(main().LangManEngine1.count(), 7);

    // The keys and English texts of every translated window, as the program wired them.
    for (QWidget* w : residentWindows())
        recordKeys(w);
    recordKeys(&m_app->FormKontakt);
    withTransientWindows([this](QWidget* w) { recordKeys(w); });
    for (const char* window : { "MainUniTHULForm", "PytForm", "FormEditName", "ProgresForm",
             "WykresForm", "ReportPreview", "PlainTextOptions" })
        QVERIFY2(!m_keys.value(QLatin1String(window)).isEmpty(), window);
}

void TestShippedLanguages::cleanupTestCase()
{
    m_app.reset();
    m_db.reset();
}

QList<QWidget*> TestShippedLanguages::residentWindows()
{
    return { &main(), &m_app->PytForm, &m_app->FormEditName, &m_app->ProgresForm,
        &m_app->WykresForm };
}

void TestShippedLanguages::pick(int position)
{
    // As a pick with the mouse: the combo's activated signal, which the program listens to.
    main().LangFlagsCombo1->setCurrentIndex(position);
    emit main().LangFlagsCombo1->activated(position);
}

void TestShippedLanguages::withTransientWindows(const std::function<void(QWidget*)>& check)
{
    bool previewSeen = false;
    bool optionsSeen = false;
    whenModalOpens([&](QWidget* preview) {
        previewSeen = true;
        check(preview);
        auto* p = qobject_cast<ReportPreview*>(preview);
        QVERIFY(p);
        auto* plain = p->findChild<QAction*>(QStringLiteral("actExport_txt_2"));
        QVERIFY(plain);
        whenModalOpens([&](QWidget* options) {
            optionsSeen = true;
            check(options);
        });
        // The options are asked before any file is written; cancelling them writes nothing.
        p->exportTo(plain->data().toInt(), QDir(m_db->folder()).filePath(QStringLiteral("x.txt")));
    });
    main().btnRaportClick();
    QVERIFY(previewSeen);
    QVERIFY(optionsSeen);
}

void TestShippedLanguages::recordKeys(QWidget* window)
{
    TranslationClient* client = TranslationClient::of(window);
    QVERIFY2(client, qPrintable(window->objectName() + QStringLiteral(" has no translation")));
    for (const QString& key : client->keys())
        m_keys[window->objectName()].insert(key, client->designText(key));
}

void TestShippedLanguages::addFileRows()
{
    QTest::addColumn<QString>("code");
    for (const QString& code : shippedCodes)
        QTest::newRow(qPrintable(code)) << code;
}

void TestShippedLanguages::fileIsWellFormed_data() { addFileRows(); }

void TestShippedLanguages::fileIsWellFormed()
{
    QFETCH(QString, code);
    const std::optional<LanguageFile> file = shippedFile(code);
    QVERIFY(file);
    QVERIFY2(file->problems.isEmpty(), qPrintable(file->problems.join(QLatin1Char('\n'))));
    QCOMPARE(file->isoCode, code);
    QVERIFY(!file->name.isEmpty());
    QSvgRenderer flag(file->flagSvg);
    QVERIFY(flag.isValid());
    if (code != QLatin1String("fr"))
        return;
    // French: a no-break space before a colon, question mark, exclamation mark or semicolon,
    // and the typographic apostrophe.
    QStringList texts = file->lexicon.values();
    for (const auto& window : file->windows)
        texts += window.values();
    static const QRegularExpression plainSpaceBefore(QStringLiteral(" [:?!;]|'"));
    for (const QString& text : texts)
        QVERIFY2(!text.contains(plainSpaceBefore), qPrintable(text));
}

void TestShippedLanguages::fileHasExactlyTheWindowsKeys_data() { addFileRows(); }

void TestShippedLanguages::fileHasExactlyTheWindowsKeys()
{
    QFETCH(QString, code);
    const std::optional<LanguageFile> file = shippedFile(code);
    QVERIFY(file);
    QStringList missing;
    QStringList extra;
    QStringList empty;
    for (auto window = m_keys.cbegin(); window != m_keys.cend(); ++window) {
        const QHash<QString, QString> texts = file->windows.value(window.key());
        for (const QString& key : window.value().keys()) {
            if (!texts.contains(key))
                missing << window.key() + QLatin1Char('.') + key;
        }
        for (auto text = texts.cbegin(); text != texts.cend(); ++text) {
            if (!window.value().contains(text.key()))
                extra << window.key() + QLatin1Char('.') + text.key();
            else if (text.value().trimmed().isEmpty())
                empty << window.key() + QLatin1Char('.') + text.key();
        }
    }
    for (const QString& window : file->windows.keys()) {
        if (!m_keys.contains(window))
            extra << QStringLiteral("[%1]").arg(window);
    }
    QVERIFY2(missing.isEmpty(),
        qPrintable(QStringLiteral("missing: ") + missing.join(QStringLiteral(", "))));
    QVERIFY2(extra.isEmpty(),
        qPrintable(QStringLiteral("no window has: ") + extra.join(QStringLiteral(", "))));
    QVERIFY2(
        empty.isEmpty(), qPrintable(QStringLiteral("empty: ") + empty.join(QStringLiteral(", "))));
}

void TestShippedLanguages::fileHasTheWholePhraseList_data() { addFileRows(); }

void TestShippedLanguages::fileHasTheWholePhraseList()
{
    QFETCH(QString, code);
    const std::optional<LanguageFile> file = shippedFile(code);
    QVERIFY(file);
    QList<int> items = file->lexicon.keys();
    std::sort(items.begin(), items.end());
    QList<int> all;
    for (int i = 0; i < DesignedLexicon::count(); ++i)
        all << i;
    QCOMPARE(items, all);
    for (int i : items)
        QVERIFY2(!file->lexicon.value(i).trimmed().isEmpty(), qPrintable(QString::number(i)));
    // A product name is the same in every language.
    QCOMPARE(file->lexicon.value(3), QStringLiteral("Tervix pro"));
    // Messages are translated, not copied.
    for (int i : { 0, 1, 5, 7, 9, LoggerImport::AccessDeniedItem, LoggerImport::InUseItem,
             int(DesignedLexicon::NoObjectToRename), int(DesignedLexicon::NoObjectToDelete),
             int(DesignedLexicon::NoObjectForLimits) })
        QVERIFY2(file->lexicon.value(i) != DesignedLexicon::designTexts().at(i),
            qPrintable(QString::number(i)));
    // The explanations of a refused open name the device node and fit the information dialog,
    // which breaks lines only where the text says so; English too.
    const QLabel* label = m_app->InfoForm.Label2;
    const QFontMetrics metrics(label->font());
    for (int i : { LoggerImport::AccessDeniedItem, LoggerImport::InUseItem }) {
        for (const QString& text :
            { file->lexicon.value(i), DesignedLexicon::designTexts().at(i) }) {
            QVERIFY2(text.contains(QStringLiteral("%1")), qPrintable(text));
            const QStringList lines = text.arg(QStringLiteral("/dev/ttyUSB10")).split(u'\n');
            QVERIFY2(lines.size() * metrics.lineSpacing() <= label->height(), qPrintable(text));
            for (const QString& line : lines)
                QVERIFY2(metrics.horizontalAdvance(line) <= label->width(),
                    qPrintable(QStringLiteral("%1 (%2 > %3)")
                                   .arg(line)
                                   .arg(metrics.horizontalAdvance(line))
                                   .arg(label->width())));
        }
    }
}

void TestShippedLanguages::importMessageAgreesWithTheCount_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("message");
    const struct {
        const char* code;
        int count;
        const char* message;
    } rows[] = {
        { "en", 1, "1 record read." },
        { "en", 0, "0 records read." },
        { "en", 12798, "12798 records read." },
        { "pl", 1, "Odczytano 1 pomiar." },
        { "pl", 3, "Odczytano 3 pomiary." },
        { "pl", 12, "Odczytano 12 pomiarów." },
        { "pl", 22, "Odczytano 22 pomiary." },
        { "pl", 12798, "Odczytano 12798 pomiarów." },
        { "de", 1, "1 Messwert gelesen." },
        { "de", 12798, "12798 Messwerte gelesen." },
        { "fr", 0, "0 mesure lue." },
        { "fr", 1, "1 mesure lue." },
        { "fr", 2, "2 mesures lues." },
        { "es", 1, "Se ha leído 1 medición." },
        { "es", 0, "Se han leído 0 mediciones." },
        { "es", 25, "Se han leído 25 mediciones." },
        { "ru", 1, "Считано 1 измерение." },
        { "ru", 21, "Считано 21 измерение." },
        { "ru", 4, "Считано 4 измерения." },
        { "ru", 11, "Считано 11 измерений." },
        { "ru", 12798, "Считано 12798 измерений." },
        { "it", 1, "1 misura letta." },
        { "it", 2, "2 misure lette." },
    };
    for (const auto& row : rows)
        QTest::addRow("%s %d", row.code, row.count)
            << QString::fromLatin1(row.code) << row.count << QString::fromUtf8(row.message);
}

void TestShippedLanguages::importMessageAgreesWithTheCount()
{
    QFETCH(QString, code);
    QFETCH(int, count);
    QFETCH(QString, message);
    QStringList items = DesignedLexicon::designTexts();
    if (code != QLatin1String("en")) {
        const std::optional<LanguageFile> file = shippedFile(code);
        QVERIFY(file);
        items[7] = file->lexicon.value(7);
        items[8] = file->lexicon.value(8);
    }
    QCOMPARE(LoggerImport::resultMessage(languageNumberForIsoCode(code), count, items[7], items[8]),
        message);
}

void TestShippedLanguages::checkWindow(QWidget* window, const LanguageFile& file)
{
    const QString name = window->objectName();
    const QHash<QString, QString> texts = file.windows.value(name);
    TranslationClient* client = TranslationClient::of(window);
    if (!client) {
        m_failures << name + QStringLiteral(": no translation");
        return;
    }
    for (const QString& key : client->keys()) {
        const QString shown = WindowTexts::shownText(window, key);
        if (shown != texts.value(key))
            m_failures << QStringLiteral("%1.%2 shows \"%3\"").arg(name, key, shown);
    }
    // What the screen shows in words: a translation of this window, and room enough for it.
    const QStringList values = texts.values();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !w->isVisibleTo(window))
            continue;
        const QString text = shownCaption(w);
        if (!TranslationClient::isTranslatable(text))
            continue;
        // The standard buttons of a button box are Qt's, in Qt's translation.
        const bool qtsOwn = qobject_cast<QDialogButtonBox*>(w->parentWidget());
        if (!values.contains(text) && !qtsOwn)
            m_failures << QStringLiteral("%1 %2 shows \"%3\"").arg(name, w->objectName(), text);
        const QString tooSmall = overflow(w);
        if (!tooSmall.isEmpty())
            m_failures
                << QStringLiteral("%1 %2 \"%3\" %4").arg(name, w->objectName(), text, tooSmall);
    }
    // Column titles within their columns.
    for (QTableView* grid : window->findChildren<QTableView*>()) {
        QHeaderView* header = grid->horizontalHeader();
        const QFontMetrics fm(header->font());
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
            if (fm.horizontalAdvance(title) + 8 > header->sectionSize(c))
                m_failures << QStringLiteral("%1 %2 column \"%3\" wider than %4")
                                  .arg(name, grid->objectName(), title)
                                  .arg(header->sectionSize(c));
        }
    }
}

void TestShippedLanguages::pickTranslatesEveryWindow_data()
{
    QTest::addColumn<int>("position");
    const QVector<LanguageEngine::Language>& languages = main().LangManEngine1.languages();
    for (int p = 1; p < int(languages.size()); ++p)
        QTest::newRow(qPrintable(languages.at(p).isoCode)) << p;
}

void TestShippedLanguages::pickTranslatesEveryWindow()
{
    QFETCH(int, position);
    const LanguageEngine& engine = main().LangManEngine1;
    const std::optional<LanguageFile> file
        = LanguageFile::read(engine.languages().at(position).filePath);
    QVERIFY(file);
    pick(position);
    // Captions that grew are laid out again, as the event loop of the program does.
    QCoreApplication::processEvents();
    QCOMPARE(engine.currentPosition(), position);
    QCOMPARE(main().GetActLangNbr(), int(shippedCodes.indexOf(file->isoCode)) + 1);

    m_failures.clear();
    // The dialogs are hidden and the main window shown: a pick reaches them all alike.
    // The chart as the program fills it, for the pictures.
    m_app->WykresForm.fillChart(main().store(), 0, main().phrase(5));
    QCoreApplication::processEvents();
    QCOMPARE(m_app->WykresForm.SeriesT->name(), file->lexicon.value(5));
    for (QWidget* w : residentWindows()) {
        checkWindow(w, *file);
        if (w == &m_app->ProgresForm)
            keepProgressShot(m_app->ProgresForm, file->isoCode);
        else
            keepShot(w, file->isoCode);
    }
    // The contact window keeps its data; only what it says of a link nothing opens follows.
    for (const QString& key : TranslationClient::of(&m_app->FormKontakt)->keys()) {
        if (WindowTexts::shownText(&m_app->FormKontakt, key)
            != file->windows.value(QStringLiteral("FormKontakt")).value(key))
            m_failures << QStringLiteral("FormKontakt.") + key;
    }
    // The question dialog shows one of its two questions at a time.
    for (int question : { 1, 2 }) {
        m_app->PytForm.NumerKomunikatu = question;
        m_app->PytForm.FormShow();
        checkWindow(&m_app->PytForm, *file);
        keepShot(&m_app->PytForm, file->isoCode + QString::number(question));
    }
    // The preview and its options dialog are made later, in the language of the moment.
    withTransientWindows([this, &file](QWidget* w) {
        checkWindow(w, *file);
        keepShot(w, file->isoCode);
    });
    QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join(QLatin1Char('\n'))));

    QCOMPARE(main().windowTitle(), QStringLiteral("MERVOWSKI S. A.   v.1.05"));
    for (int i = 0; i < DesignedLexicon::count(); ++i)
        QCOMPARE(main().phrase(i), file->lexicon.value(i));
    // Qt's own dialogs and buttons speak the language too.
    QCOMPARE(main().qtTranslations().installedCode(), file->isoCode);
    QVERIFY(QCoreApplication::translate("QPlatformTheme", "Cancel") != QLatin1String("Cancel"));
}

void TestShippedLanguages::smallerWindowsFollowThePick_data() { pickTranslatesEveryWindow_data(); }

// The windows the program opens for a moment: the limits dialog, the export's line in the
// progress window, the import's message, the contact window's word for a link nothing opens,
// Qt's file dialog and the calendar of the date fields.
void TestShippedLanguages::smallerWindowsFollowThePick()
{
    QFETCH(int, position);
    const std::optional<LanguageFile> file
        = LanguageFile::read(main().LangManEngine1.languages().at(position).filePath);
    QVERIFY(file);
    const QString code = file->isoCode;
    pick(position);
    QCoreApplication::processEvents();
    m_failures.clear();
    const auto expect = [this](QWidget* w, const QString& text) {
        if (shownCaption(w) != text)
            m_failures << QStringLiteral("%1 shows \"%2\", not \"%3\"")
                              .arg(w->objectName(), shownCaption(w), text);
        const QString tooSmall = overflow(w);
        if (!tooSmall.isEmpty())
            m_failures
                << QStringLiteral("%1 \"%2\" %3").arg(w->objectName(), shownCaption(w), tooSmall);
    };

    // The limits dialog, after a wrong entry.
    const QHash<QString, QString> mainTexts
        = file->windows.value(QStringLiteral("MainUniTHULForm"));
    TFormLimits* limits = main().FormLimits;
    limits->setObject(QStringLiteral("Probe 1 – Cold room"), {}, 0);
    limits->EditLower->setText(QStringLiteral("warm"));
    limits->show();
    QVERIFY(QTest::qWaitForWindowExposed(limits));
    limits->BitBtn1->click();
    QVERIFY(limits->isVisible());
    const std::pair<QWidget*, const char*> limitTexts[] = { { limits->Label1, "Label1" },
        { limits->Label2, "Label2" }, { limits->Label3, "Label3" }, { limits->Label4, "Label4" },
        { limits->BitBtn1, "BitBtn1" }, { limits->BitBtn2, "BitBtn2" },
        { limits->LabError, "NotTemperature" } };
    for (const auto& [w, key] : limitTexts)
        expect(w, mainTexts.value(QStringLiteral("FormLimits_%1.text").arg(QLatin1String(key))));
    keepShot(limits, code);
    limits->EditLower->setText(QStringLiteral("5"));
    limits->EditUpper->setText(QStringLiteral("-5"));
    limits->BitBtn1->click();
    expect(limits->LabError, mainTexts.value(QStringLiteral("FormLimits_WrongOrder.text")));
    limits->reject();

    // An export's progress: what it writes, even a name longer than the line, and the report
    // being prepared for the preview.
    const QHash<QString, QString> progressTexts
        = file->windows.value(QStringLiteral("ProgresForm"));
    TProgresForm& progress = m_app->ProgresForm;
    InfoFormExportView exportView(m_app->InfoForm, &progress);
    const QString name = QStringLiteral("Chłodnia 2024-05-03.pdf");
    exportView.showProgress(name);
    exportView.setProgress(40);
    expect(progress.LabExport, progressTexts.value(QStringLiteral("ExportSaving.text")).arg(name));
    keepShot(&progress, code + QStringLiteral("_export"));
    exportView.hideProgress();
    exportView.showProgress(QStringLiteral("Cold room, probe 1, readings of May and June 2024 for "
                                           "the quality audit of the warehouse.xls"));
    if (!overflow(progress.LabExport).isEmpty() || !progress.LabExport->text().contains(u'…'))
        m_failures << QStringLiteral("long name: ") + progress.LabExport->text();
    exportView.hideProgress();
    exportView.showProgress(QString());
    expect(progress.LabExport, progressTexts.value(QStringLiteral("ExportPreparing.text")));
    exportView.hideProgress();

    // The import's message for a single reading, in the information dialog.
    whenModalOpens([&](QWidget* info) {
        QCOMPARE(m_app->InfoForm.Label2->text(),
            LoggerImport::resultMessage(
                main().GetActLangNbr(), 1, main().phrase(7), main().phrase(8), code));
        keepShot(info, code);
    });
    m_app->InfoForm.DlgShow(LoggerImport::resultMessage(
        main().GetActLangNbr(), 1, main().phrase(7), main().phrase(8), code));

    // The contact window, and what it says when no program opens the mail address.
    m_app->FormKontakt.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_app->FormKontakt));
    keepShot(&m_app->FormKontakt, code);
    m_app->FormKontakt.hide();
    TFormKontakt contact(
        &main(), [this] { return main().GetActLangNbr(); }, [](const QUrl&) { return false; });
    contact.addTextSlots(*main().translateWindow(&contact));
    const QHash<QString, QString> contactTexts = file->windows.value(QStringLiteral("FormKontakt"));
    bool boxSeen = false;
    whenModalOpens([&](QWidget* box) {
        boxSeen = true;
        auto* message = qobject_cast<QMessageBox*>(box);
        QVERIFY(message);
        QVERIFY2(message->text().startsWith(contactTexts.value(QStringLiteral("OpenFailed.text"))),
            qPrintable(message->text()));
        expect(box->findChild<QPushButton*>(QStringLiteral("CopyAddress")),
            contactTexts.value(QStringLiteral("CopyAddress.text")));
        keepShot(box, code, QStringLiteral("OpenFailedBox"));
    });
    contact.Label4Click();
    QVERIFY(boxSeen);

    // Qt's own file dialog, as the chart's picture is saved.
    whenModalOpens([&](QWidget* dialog) {
        const QStringList english { QStringLiteral("Cancel"), QStringLiteral("&Cancel"),
            QStringLiteral("Save"), QStringLiteral("&Save"), QStringLiteral("Look in:"),
            QStringLiteral("File &name:"), QStringLiteral("Files of type:") };
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            if (w->isVisibleTo(dialog) && english.contains(shownCaption(w)))
                m_failures << QStringLiteral("file dialog shows \"%1\"").arg(shownCaption(w));
        }
        keepShot(dialog, code, QStringLiteral("FileDialog"));
    });
    m_app->WykresForm.SavePictureDialog1->exec();

    // The calendar of a date field names months and days in the language.
    QDateEdit* from = main().dtpDataOd;
    QCalendarWidget* calendar = from->calendarWidget();
    QVERIFY(calendar);
    QCOMPARE(calendar->locale().language(), QLocale(code).language());
    // A click on the field's arrow opens it.
    QTest::mouseClick(from, Qt::LeftButton, {}, QPoint(from->width() - 6, from->height() / 2));
    QTRY_VERIFY(calendar->isVisible());
    auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    QVERIFY(month);
    QCOMPARE(month->text(), QLocale(code).standaloneMonthName(calendar->monthShown()));
    // The days' names above the columns, whole.
    auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(days);
    for (int c = 0; c < days->model()->columnCount(); ++c) {
        const QModelIndex cell = days->model()->index(0, c);
        const QString day = cell.data().toString();
        // The cell's own font, and the margins an item view keeps on both sides.
        const QFont font = cell.data(Qt::FontRole).value<QFont>();
        const int need = QFontMetrics(font).horizontalAdvance(day) + 6;
        if (need > days->columnWidth(c))
            m_failures << QStringLiteral("calendar \"%1\" needs %2, has %3")
                              .arg(day)
                              .arg(need)
                              .arg(days->columnWidth(c));
    }
    keepShot(calendar->window(), code, QStringLiteral("calendar"));
    calendar->window()->hide();

    QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join(QLatin1Char('\n'))));
}

void TestShippedLanguages::backToEnglish()
{
    pick(3);
    pick(0);
    m_app->WykresForm.fillChart(main().store(), 0, main().phrase(5));
    QCoreApplication::processEvents();
    for (QWidget* w : residentWindows()) {
        TranslationClient* client = TranslationClient::of(w);
        QVERIFY(client);
        for (const QString& key : client->keys())
            QCOMPARE(WindowTexts::shownText(w, key), client->designText(key));
        if (w == &m_app->ProgresForm)
            keepProgressShot(m_app->ProgresForm, QStringLiteral("en"));
        else
            keepShot(w, QStringLiteral("en"));
    }
    withTransientWindows([](QWidget* w) { keepShot(w, QStringLiteral("en")); });
    QCOMPARE(main().phrase(5), QStringLiteral("Temperature"));
    QCOMPARE(main().qtTranslations().installedCode(), QString());
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

void TestShippedLanguages::bannerInEveryLanguage_data() { addFileRows(); }

void TestShippedLanguages::bannerInEveryLanguage()
{
    QFETCH(QString, code);
    const QString resource = QStringLiteral(":/pictures/banner_%1.svg").arg(code);
    QFile banner(resource);
    QVERIFY2(banner.open(QIODevice::ReadOnly), qPrintable(resource));
    const QString svg = QString::fromUtf8(banner.readAll());
    QSvgRenderer renderer(svg.toUtf8());
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.defaultSize(), QSize(1110, 274));
    // The banner tells the user to press the button by its caption in that language.
    const std::optional<LanguageFile> file = shippedFile(code);
    QVERIFY(file);
    const QString start = file->windows.value(QStringLiteral("MainUniTHULForm"))
                              .value(QStringLiteral("ButtonConnect.text"));
    QVERIFY2(svg.contains(start), qPrintable(start));
    QVERIFY(svg.contains(QStringLiteral("USB")));
    QVERIFY(!svg.contains(QStringLiteral("Switch the logger on")));
}

QTEST_MAIN(TestShippedLanguages)
#include "tst_shippedlanguages.moc"
