#include "WindowTexts.h"
#include "device/LoggerImport.h"
#include "dialogs/UnInfo.h"
#include "localization/LanguageEngine.h"
#include "localization/LanguageNumber.h"
#include "localization/ui/LangFlagsCombo.h"
#include "localization/ui/TranslationClient.h"
#include "shell/THULData.h"

#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>
#include <numeric>

// The language files shipped with the application, against the real windows: every file carries
// exactly the keys the windows have, all the phrases, and switching to it and back changes every
// text there and back.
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
    void everyWindowSwitchesAndBack();
    void bannerInEveryLanguage_data();
    void bannerInEveryLanguage();
    void shotsForALook();

private:
    void addFileRows();
    QHash<QString, QHash<QString, QString>> designTexts() const;

    QTemporaryDir m_dir;
    std::unique_ptr<THULData> m_windows;
    LanguageEngine m_engine;
    QHash<QString, QWidget*> m_translated; // window objectName -> window
    QHash<QString, TranslationClient*> m_clients;
};

namespace {
const QStringList shippedCodes { "pl", "de", "fr", "es", "ru", "it" };

QString langDir() { return QStringLiteral(THUL_LANG_DIR); }
}

void TestShippedLanguages::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The application's folder as the build lays it out: the language files and their flags.
    for (const QString& code : shippedCodes) {
        QVERIFY(QFile::copy(langDir() + QStringLiteral("/%1.lng").arg(code),
            m_dir.filePath(code + QStringLiteral(".lng"))));
        QVERIFY(QFile::copy(QStringLiteral(THUL_PICTURES_DIR "/flag_%1.svg").arg(code),
            m_dir.filePath(QStringLiteral("flag_%1.svg").arg(code))));
    }
    m_windows = std::make_unique<THULData>(
        m_dir.path() + QLatin1Char('/'), m_dir.filePath(QStringLiteral("Mervo.cfp")));
    TMainUniTHULForm& main = m_windows->MainUniTHULForm;
    const QList<QWidget*> windows { &main, &m_windows->PytForm, &m_windows->FormEditName,
        &m_windows->ProgresForm, &m_windows->WykresForm };
    for (QWidget* w : windows) {
        m_translated.insert(w->objectName(), w);
        m_clients.insert(w->objectName(), new TranslationClient(w, m_engine));
    }
    addChartTextSlots(*m_clients.value(m_windows->WykresForm.objectName()), m_windows->WykresForm);
    main.addTextSlots(*m_clients.value(main.objectName()));
    m_engine.loadLanguages(m_dir.path());
    QCOMPARE(m_engine.count(), 7);
}

void TestShippedLanguages::cleanupTestCase()
{
    m_clients.clear();
    m_windows.reset();
}

QHash<QString, QHash<QString, QString>> TestShippedLanguages::designTexts() const
{
    QHash<QString, QHash<QString, QString>> windows;
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
        for (const QString& key : it.value()->keys())
            windows[it.key()].insert(key, it.value()->designText(key));
    }
    return windows;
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
    const std::optional<LanguageFile> file
        = LanguageFile::read(m_dir.filePath(code + QStringLiteral(".lng")));
    QVERIFY(file);
    QVERIFY2(file->problems.isEmpty(), qPrintable(file->problems.join(QLatin1Char('\n'))));
    QCOMPARE(file->isoCode, code);
    QVERIFY(!file->name.isEmpty());
    QSvgRenderer flag(file->flagSvg);
    QVERIFY(flag.isValid());
}

void TestShippedLanguages::fileHasExactlyTheWindowsKeys_data() { addFileRows(); }

void TestShippedLanguages::fileHasExactlyTheWindowsKeys()
{
    QFETCH(QString, code);
    const std::optional<LanguageFile> file
        = LanguageFile::read(m_dir.filePath(code + QStringLiteral(".lng")));
    QVERIFY(file);
    const QHash<QString, QHash<QString, QString>> design = designTexts();
    QStringList missing;
    QStringList extra;
    QStringList empty;
    for (auto window = design.cbegin(); window != design.cend(); ++window) {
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
        if (!design.contains(window))
            extra << QStringLiteral("[%1]").arg(window);
    }
    QVERIFY2(missing.isEmpty(),
        qPrintable(QStringLiteral("missing: ") + missing.join(QStringLiteral(", "))));
    QVERIFY2(extra.isEmpty(),
        qPrintable(QStringLiteral("no window has: ") + extra.join(QStringLiteral(", "))));
    QVERIFY2(
        empty.isEmpty(), qPrintable(QStringLiteral("empty: ") + empty.join(QStringLiteral(", "))));
    // The main window is the largest; an empty key list would make all of this vacuous.
    QVERIFY(design.value(QStringLiteral("MainUniTHULForm")).size() >= 20);
}

void TestShippedLanguages::fileHasTheWholePhraseList_data() { addFileRows(); }

void TestShippedLanguages::fileHasTheWholePhraseList()
{
    QFETCH(QString, code);
    const std::optional<LanguageFile> file
        = LanguageFile::read(m_dir.filePath(code + QStringLiteral(".lng")));
    QVERIFY(file);
    QList<int> items = file->lexicon.keys();
    std::sort(items.begin(), items.end());
    QList<int> all(DesignedLexicon::count());
    std::iota(all.begin(), all.end(), 0);
    QCOMPARE(items, all);
    for (int i : items)
        QVERIFY2(!file->lexicon.value(i).trimmed().isEmpty(), qPrintable(QString::number(i)));
    // A product name is the same in every language.
    QCOMPARE(file->lexicon.value(3), QStringLiteral("Tervix pro"));
    // Messages are translated, not copied.
    for (int i : { 0, 1, 5, 7, 9, LoggerImport::AccessDeniedItem, LoggerImport::InUseItem })
        QVERIFY2(file->lexicon.value(i) != DesignedLexicon::designTexts().at(i),
            qPrintable(QString::number(i)));
    // The explanations of a refused open name the device node and fit the information dialog,
    // which breaks lines only where the text says so; English too.
    const QLabel* label = m_windows->InfoForm.Label2;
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

void TestShippedLanguages::everyWindowSwitchesAndBack()
{
    for (int position = 1; position < m_engine.count(); ++position) {
        const LanguageEngine::Language& language = m_engine.languages().at(position);
        const std::optional<LanguageFile> file = LanguageFile::read(language.filePath);
        QVERIFY(file);
        m_engine.translateAt(position);
        QCOMPARE(languageNumberForIsoCode(m_engine.currentIsoCode()),
            int(shippedCodes.indexOf(language.isoCode)) + 1);
        for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
            QWidget* window = m_translated.value(it.key());
            for (const QString& key : it.value()->keys()) {
                const QString shown = WindowTexts::shownText(window, key);
                QVERIFY2(shown == file->windows.value(it.key()).value(key),
                    qPrintable(QStringLiteral("%1 %2.%3: %4")
                                   .arg(language.isoCode, it.key(), key, shown)));
            }
        }
        // Nothing the main window shows in words is left in English.
        const QStringList values = file->windows.value(QStringLiteral("MainUniTHULForm")).values();
        TMainUniTHULForm& main = m_windows->MainUniTHULForm;
        for (QWidget* w : main.findChildren<QWidget*>()) {
            if (w->window() != &main || w->isHidden())
                continue;
            QString text;
            if (auto* label = qobject_cast<QLabel*>(w))
                text = label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                text = button->text();
            if (TranslationClient::isTranslatable(text))
                QVERIFY2(values.contains(text),
                    qPrintable(
                        QStringLiteral("%1 %2: %3").arg(language.isoCode, w->objectName(), text)));
        }
        QCOMPARE(main.windowTitle(), QStringLiteral("MERVOWSKI S. A.   v.1.05"));
        for (int i = 0; i < DesignedLexicon::count(); ++i)
            QCOMPARE(m_engine.lexicon().GetItem(i), file->lexicon.value(i));
    }
    m_engine.Translate(QStringLiteral("en"));
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
        for (const QString& key : it.value()->keys())
            QCOMPARE(WindowTexts::shownText(m_translated.value(it.key()), key),
                it.value()->designText(key));
    }
    QCOMPARE(m_engine.lexicon().GetItem(5), QStringLiteral("Temperature"));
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
    const std::optional<LanguageFile> file
        = LanguageFile::read(m_dir.filePath(code + QStringLiteral(".lng")));
    QVERIFY(file);
    const QString start = file->windows.value(QStringLiteral("MainUniTHULForm"))
                              .value(QStringLiteral("ButtonConnect.text"));
    QVERIFY2(svg.contains(start), qPrintable(start));
    QVERIFY(svg.contains(QStringLiteral("USB")));
    QVERIFY(!svg.contains(QStringLiteral("Switch the logger on")));
}

// With THUL_SHOTS set to a folder, keeps pictures of the translated windows there for a look by
// eye (texts that do not fit, overlaps). Checks nothing the tests above do not.
void TestShippedLanguages::shotsForALook()
{
    const QString folder = qEnvironmentVariable("THUL_SHOTS");
    if (folder.isEmpty())
        QSKIP("THUL_SHOTS not set");
    QVERIFY(QDir().mkpath(folder));
    TMainUniTHULForm& main = m_windows->MainUniTHULForm;
    // Not shown: showing runs the start-up, which wants a database. A grab lays it out anyway.
    main.resize(1411, 662);
    for (int position = 0; position < m_engine.count(); ++position) {
        m_engine.translateAt(position);
        const QString code = m_engine.currentIsoCode();
        const int number = languageNumberForIsoCode(code);
        for (int i = 0; i < int(main.languageBanners.size()); ++i)
            main.languageBanners[i]->setVisible(i == number);
        for (QWidget* w : QList<QWidget*> {
                 &main, &m_windows->PytForm, &m_windows->FormEditName, &m_windows->ProgresForm }) {
            if (w == &m_windows->PytForm) {
                m_windows->PytForm.NumerKomunikatu = 2;
                m_windows->PytForm.FormShow();
            }
            if (w == &m_windows->ProgresForm) {
                TProgresForm& progres = m_windows->ProgresForm;
                for (QLabel* l : { progres.LabSearch, progres.LabImport, progres.LabError })
                    l->hide();
                progres.LabNodevice->show();
            }
            w->grab().save(
                QDir(folder).filePath(QStringLiteral("%1_%2.png").arg(w->objectName(), code)));
        }
    }
    m_engine.Translate(QStringLiteral("en"));
}

QTEST_MAIN(TestShippedLanguages)
#include "tst_shippedlanguages.moc"
