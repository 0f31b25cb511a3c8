/*
 * Exercises LanguageEngine against language files written into a fresh temporary folder for each
 * test. The tests expect the built-in English at position 0 and then one entry per accepted
 * language file; Translate chooses by ISO code or name, translateAt by position, and the choice
 * decides what windowTexts and lexicon return. QSignalSpy checks when a real change is announced
 * and when the current choice is only shown again. languageNumberForIsoCode turns a code into a
 * number, which follows the code and not the position.
 */
#include "LanguageFixture.h"
#include "localization/LanguageEngine.h"
#include "localization/LanguageNumber.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using LanguageFixture::writeLanguage;

class TestLanguageEngine : public QObject {
    Q_OBJECT

private slots:
    void init();
    void englishAloneWithoutFiles();
    void englishHasItsBuiltInFlag();
    void listsFilesByNameAndSkipsOthers();
    void isoCodeOutsideTheList_data();
    void isoCodeOutsideTheList();
    void unknownLanguageStays_data();
    void unknownLanguageStays();
    void translateByCodeOrName();
    void translateAtTellsApartFilesOfOneCode();
    void czechTextsUsedButNumberZero();
    void polishIsOneWhereverItStands_data();
    void polishIsOneWhereverItStands();
    void positionsShiftWhenAFileGoes();
    void windowTextsFollowTheLanguage();
    void phraseListFallsBackToEnglish();
    void phraseListOutsideIsEmpty_data();
    void phraseListOutsideIsEmpty();
    void reloadGoesBackToEnglish();

private:
    // Held by pointer so init can swap in a new, empty folder for each test.
    std::unique_ptr<QTemporaryDir> m_dir;
    QDir folder() const { return QDir(m_dir->path()); }
};

// QtTest calls init before every test function; replacing the pointer deletes the previous
// QTemporaryDir, which removes its folder and contents.
void TestLanguageEngine::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// A file with a valid signature but no .lng ending is not read, so only English is listed; asking
// for Polish then leaves English in force and Translate returns its name.
void TestLanguageEngine::englishAloneWithoutFiles()
{
    LanguageFixture::writeRaw(
        folder(), QStringLiteral("readme.txt"), "LANGUAGE_FILE\nLanguage = X\nISOCode = xx\n");
    LanguageEngine engine;
    engine.loadLanguages(folder().path());
    QCOMPARE(engine.count(), 1);
    QCOMPARE(engine.languages().at(0).name, QStringLiteral("English"));
    QCOMPARE(engine.GetISOCode(0), QStringLiteral("en"));
    QCOMPARE(engine.currentPosition(), 0);
    QCOMPARE(languageNumberForIsoCode(engine.GetISOCode(engine.currentPosition())), 0);
    QCOMPARE(engine.Translate(QStringLiteral("pl")), QStringLiteral("English"));
    QCOMPARE(languageNumberForIsoCode(engine.currentIsoCode()), 0);
    QVERIFY(engine.windowTexts(QStringLiteral("MainUniTHULForm")).isEmpty());

    // A folder that does not exist is a folder without languages.
    engine.loadLanguages(folder().filePath(QStringLiteral("gone")));
    QCOMPARE(engine.count(), 1);
}

// English comes with the engine, before any folder is loaded: its flag is inline SVG text and it
// has no file path.
void TestLanguageEngine::englishHasItsBuiltInFlag()
{
    LanguageEngine engine;
    QCOMPARE(engine.count(), 1);
    QVERIFY(engine.languages().at(0).flagSvg.contains("<svg"));
    QVERIFY(engine.languages().at(0).filePath.isEmpty());
}

// Only regular files ending in .lng, in any letter case, that carry a signature, a name and a code
// are listed, after English in the order of their file names: A_FRENCH, b_german and c_polish take
// positions 1, 2 and 3. The unsigned, nameless and empty files and the folder named like a
// language file are skipped.
void TestLanguageEngine::listsFilesByNameAndSkipsOthers()
{
    writeLanguage(
        folder(), QStringLiteral("b_german.lng"), QStringLiteral("Deutsch"), QStringLiteral("de"));
    writeLanguage(
        folder(), QStringLiteral("A_FRENCH.LNG"), QStringLiteral("Français"), QStringLiteral("fr"));
    writeLanguage(
        folder(), QStringLiteral("c_polish.Lng"), QStringLiteral("Polski"), QStringLiteral("pl"));
    writeLanguage(
        folder(), QStringLiteral("d_copy.lng.bak"), QStringLiteral("Kopie"), QStringLiteral("de"));
    writeLanguage(
        folder(), QStringLiteral("e_text.txt"), QStringLiteral("Text"), QStringLiteral("ru"));
    LanguageFixture::writeRaw(
        folder(), QStringLiteral("aa_unsigned.lng"), "Language = Русский\nISOCode = ru\n");
    LanguageFixture::writeRaw(
        folder(), QStringLiteral("ab_nameless.lng"), "LANGUAGE_FILE\nISOCode = es\n");
    LanguageFixture::writeRaw(folder(), QStringLiteral("ac_empty.lng"), "");
    QVERIFY(folder().mkdir(QStringLiteral("ad_folder.lng")));

    LanguageEngine engine;
    QSignalSpy loaded(&engine, &LanguageEngine::languagesLoaded);
    engine.loadLanguages(folder().path());
    // One load is announced once, whatever the number of files.
    QCOMPARE(loaded.count(), 1);
    QStringList names;
    for (const LanguageEngine::Language& language : engine.languages())
        names << language.name;
    QCOMPARE(names, (QStringList { "English", "Français", "Deutsch", "Polski" }));
    QCOMPARE(engine.GetISOCode(1), QStringLiteral("fr"));
    QCOMPARE(engine.GetISOCode(3), QStringLiteral("pl"));
    QCOMPARE(engine.languages().at(3).filePath, folder().filePath(QStringLiteral("c_polish.Lng")));
}

// With English at 0 and Polish at 1, a position before the list, just after it or far beyond it
// gives an empty code, and an empty code maps to language number 0.
void TestLanguageEngine::isoCodeOutsideTheList_data()
{
    QTest::addColumn<int>("position");
    QTest::newRow("no selection") << -1;
    QTest::newRow("just past the end") << 2;
    QTest::newRow("far out") << 1000;
}

void TestLanguageEngine::isoCodeOutsideTheList()
{
    QFETCH(int, position);
    writeLanguage(
        folder(), QStringLiteral("pl.lng"), QStringLiteral("Polski"), QStringLiteral("pl"));
    LanguageEngine engine;
    engine.loadLanguages(folder().path());
    QCOMPARE(engine.count(), 2);
    QCOMPARE(engine.GetISOCode(position), QString());
    QCOMPARE(languageNumberForIsoCode(engine.GetISOCode(position)), 0);
}

void TestLanguageEngine::unknownLanguageStays_data()
{
    QTest::addColumn<QString>("request");
    QTest::newRow("empty code") << "";
    QTest::newRow("code without a file") << "ru";
    QTest::newRow("unknown name") << "Klingon";
    QTest::newRow("code in upper case") << "PL";
}

// No request matches an entry: an empty code, a code without a file, a name not listed, and PL,
// since an upper-case request does not match the code pl. Polish stays at position 2,
// languageChanged stays silent, and currentLanguageSelected carries 2 so the combo can show Polish
// again.
void TestLanguageEngine::unknownLanguageStays()
{
    QFETCH(QString, request);
    writeLanguage(
        folder(), QStringLiteral("de.lng"), QStringLiteral("Deutsch"), QStringLiteral("de"));
    writeLanguage(
        folder(), QStringLiteral("pl.lng"), QStringLiteral("Polski"), QStringLiteral("pl"));
    LanguageEngine engine;
    engine.loadLanguages(folder().path());
    QCOMPARE(engine.Translate(QStringLiteral("pl")), QStringLiteral("Polski"));

    QSignalSpy changed(&engine, &LanguageEngine::languageChanged);
    QSignalSpy selected(&engine, &LanguageEngine::currentLanguageSelected);
    QCOMPARE(engine.Translate(request), QStringLiteral("Polski"));
    QCOMPARE(engine.currentPosition(), 2);
    QCOMPARE(changed.count(), 0);
    // The combo is told to show the current language again.
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 2);
}

// Translate accepts a listed name or a code and returns the name now in force. Five calls give
// three languageChanged signals, for Russian (2), German (1) and English (0): the second request
// for German finds it already in force and emits nothing.
void TestLanguageEngine::translateByCodeOrName()
{
    writeLanguage(
        folder(), QStringLiteral("de.lng"), QStringLiteral("Deutsch"), QStringLiteral("de"));
    writeLanguage(
        folder(), QStringLiteral("ru.lng"), QStringLiteral("Русский"), QStringLiteral("ru"));
    LanguageEngine engine;
    engine.loadLanguages(folder().path());
    QSignalSpy changed(&engine, &LanguageEngine::languageChanged);

    QCOMPARE(engine.Translate(QStringLiteral("Русский")), QStringLiteral("Русский"));
    QCOMPARE(engine.currentIsoCode(), QStringLiteral("ru"));
    QCOMPARE(engine.Translate(QStringLiteral("de")), QStringLiteral("Deutsch"));
    QCOMPARE(engine.Translate(QStringLiteral("de")), QStringLiteral("Deutsch"));
    QCOMPARE(engine.Translate(QStringLiteral("English")), QStringLiteral("English"));
    QCOMPARE(engine.currentPosition(), 0);
    // Asking for the language in force changes nothing.
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.at(0).at(0).toInt(), 2);
    QCOMPARE(changed.at(1).at(0).toInt(), 1);
    QCOMPARE(changed.at(2).at(0).toInt(), 0);
}

// Two files share the code pl. By code Translate takes the first, a.lng at position 1;
// translateAt(2) reaches b.lng, and the text drugi proves its texts are in use. Position 7 is past
// the end and leaves 2 in force.
void TestLanguageEngine::translateAtTellsApartFilesOfOneCode()
{
    writeLanguage(folder(), QStringLiteral("a.lng"), QStringLiteral("Polski"), QStringLiteral("pl"),
        QStringLiteral("[W]\nk = pierwszy\n"));
    writeLanguage(folder(), QStringLiteral("b.lng"), QStringLiteral("Polski (próba)"),
        QStringLiteral("pl"), QStringLiteral("[W]\nk = drugi\n"));
    LanguageEngine engine;
    engine.loadLanguages(folder().path());
    // By code the first file of the code wins; by position the one asked for.
    engine.Translate(QStringLiteral("pl"));
    QCOMPARE(engine.currentPosition(), 1);
    engine.translateAt(2);
    QCOMPARE(engine.currentPosition(), 2);
    QCOMPARE(engine.windowTexts(QStringLiteral("W")).value(QStringLiteral("k")),
        QStringLiteral("drugi"));
    engine.translateAt(7);
    QCOMPARE(engine.currentPosition(), 2);
}

// Czech texts and phrases are used once Czech is selected, yet languageNumberForIsoCode maps cs to
// 0, the same number English gets.
void TestLanguageEngine::czechTextsUsedButNumberZero()
{
    writeLanguage(folder(), QStringLiteral("cs.lng"), QStringLiteral("Čeština"),
        QStringLiteral("cs"),
        QStringLiteral(
            "[MainUniTHULForm]\nButtonConnect.text = SPUSTIT\n[DesignedLexicon1]\n5 = Teplota\n"));
    LanguageEngine engine;
    engine.loadLanguages(folder().path());
    QCOMPARE(engine.Translate(engine.GetISOCode(1)), QStringLiteral("Čeština"));
    QCOMPARE(engine.windowTexts(QStringLiteral("MainUniTHULForm"))
                 .value(QStringLiteral("ButtonConnect.text")),
        QStringLiteral("SPUSTIT"));
    QCOMPARE(engine.lexicon().GetItem(5), QStringLiteral("Teplota"));
    QCOMPARE(languageNumberForIsoCode(engine.currentIsoCode()), 0);
}

// Files are named by code, so they sort around pl.lng: de, es and fr before it, ru after. Polish
// therefore stands at 1, 2 or 4, and must still map to number 1.
void TestLanguageEngine::polishIsOneWhereverItStands_data()
{
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<int>("expectedPosition");
    QTest::newRow("alone") << QStringList {} << 1;
    QTest::newRow("after German") << QStringList { "de" } << 2;
    QTest::newRow("after three") << QStringList { "de", "es", "fr" } << 4;
    QTest::newRow("before Russian") << QStringList { "ru" } << 1;
}

void TestLanguageEngine::polishIsOneWhereverItStands()
{
    QFETCH(QStringList, others);
    QFETCH(int, expectedPosition);
    writeLanguage(
        folder(), QStringLiteral("pl.lng"), QStringLiteral("Polski"), QStringLiteral("pl"));
    for (const QString& code : others)
        writeLanguage(folder(), code + QStringLiteral(".lng"), code.toUpper(), code);
    LanguageEngine engine;
    engine.loadLanguages(folder().path());
    // Polish is found by its name rather than by an assumed position.
    int polish = -1;
    for (int i = 0; i < engine.count(); ++i) {
        if (engine.languages().at(i).name == QLatin1String("Polski"))
            polish = i;
    }
    QCOMPARE(polish, expectedPosition);
    engine.translateAt(polish);
    QCOMPARE(languageNumberForIsoCode(engine.GetISOCode(engine.currentPosition())), 1);
}

// Positions are only indexes into the current list. With de, pl and ru, Polish is 2 and Russian 3;
// after de.lng is removed and the folder reloaded, 2 means Russian (number 5) and 3 is past the
// end.
void TestLanguageEngine::positionsShiftWhenAFileGoes()
{
    writeLanguage(
        folder(), QStringLiteral("de.lng"), QStringLiteral("Deutsch"), QStringLiteral("de"));
    writeLanguage(
        folder(), QStringLiteral("pl.lng"), QStringLiteral("Polski"), QStringLiteral("pl"));
    writeLanguage(
        folder(), QStringLiteral("ru.lng"), QStringLiteral("Русский"), QStringLiteral("ru"));
    LanguageEngine engine;
    engine.loadLanguages(folder().path());
    QCOMPARE(engine.GetISOCode(2), QStringLiteral("pl"));
    QCOMPARE(engine.GetISOCode(3), QStringLiteral("ru"));

    QVERIFY(folder().remove(QStringLiteral("de.lng")));
    engine.loadLanguages(folder().path());
    QCOMPARE(engine.count(), 3);
    // A stored position 2 now means Russian, and 3 means nothing: English stays.
    QCOMPARE(engine.GetISOCode(1), QStringLiteral("pl"));
    QCOMPARE(engine.GetISOCode(2), QStringLiteral("ru"));
    QCOMPARE(engine.Translate(engine.GetISOCode(2)), QStringLiteral("Русский"));
    QCOMPARE(languageNumberForIsoCode(engine.currentIsoCode()), 5);
    // Back to English first, so the next request, with the empty code of position 3, shows English
    // staying in force rather than Russian.
    engine.Translate(QStringLiteral("en"));
    QCOMPARE(engine.Translate(engine.GetISOCode(3)), QStringLiteral("English"));
    QCOMPARE(languageNumberForIsoCode(engine.currentIsoCode()), 0);
}

// Texts are kept per window section, so one key holds different values in PytForm and
// FormEditName. The file's \s is an escaped blank, which keeps the trailing space after Anuluj. A
// window without a section, and PytForm once English is back, give an empty hash.
void TestLanguageEngine::windowTextsFollowTheLanguage()
{
    writeLanguage(folder(), QStringLiteral("pl.lng"), QStringLiteral("Polski"),
        QStringLiteral("pl"),
        QStringLiteral(
            "[PytForm]\nBitBtn2.text = Anuluj\n[FormEditName]\nBitBtn2.text = Anuluj\\s\n"));
    LanguageEngine engine;
    engine.loadLanguages(folder().path());
    engine.Translate(QStringLiteral("pl"));
    QCOMPARE(engine.windowTexts(QStringLiteral("PytForm")),
        (QHash<QString, QString> { { QStringLiteral("BitBtn2.text"), QStringLiteral("Anuluj") } }));
    QCOMPARE(
        engine.windowTexts(QStringLiteral("FormEditName")).value(QStringLiteral("BitBtn2.text")),
        QStringLiteral("Anuluj "));
    QVERIFY(engine.windowTexts(QStringLiteral("ProgresForm")).isEmpty());
    engine.Translate(QStringLiteral("en"));
    QVERIFY(engine.windowTexts(QStringLiteral("PytForm")).isEmpty());
}

// The lexicon holds 15 English phrases, and a language file overrides only the numbers it lists.
// The reference taken before Translate follows the switch: it reads German for 5 and 7, and
// English for 8 and 3, which the file lacks. Phrase 8 keeps singular and plural joined by a bar.
void TestLanguageEngine::phraseListFallsBackToEnglish()
{
    writeLanguage(folder(), QStringLiteral("de.lng"), QStringLiteral("Deutsch"),
        QStringLiteral("de"),
        QStringLiteral("[DesignedLexicon1]\n5 = Temperatur\n7 = Datensätze gelesen.\n"));
    LanguageEngine engine;
    engine.loadLanguages(folder().path());
    const DesignedLexicon& lexicon = engine.lexicon();
    QCOMPARE(DesignedLexicon::count(), 15);
    QCOMPARE(lexicon.GetItem(0), QStringLiteral("Microsoft Office Excel not installed"));
    QCOMPARE(lexicon.GetItem(1), QStringLiteral("Open Office Calc  not installed"));
    QCOMPARE(lexicon.GetItem(5), QStringLiteral("Temperature"));
    QCOMPARE(lexicon.GetItem(9), QStringLiteral("No objects to report"));

    engine.Translate(QStringLiteral("de"));
    QCOMPARE(lexicon.GetItem(5), QStringLiteral("Temperatur"));
    QCOMPARE(lexicon.GetItem(7), QStringLiteral("Datensätze gelesen."));
    // Not in the file: English, with its singular and plural.
    QCOMPARE(lexicon.GetItem(8), QStringLiteral("record.|records."));
    QCOMPARE(lexicon.GetItem(3), QStringLiteral("Tervix pro"));

    engine.Translate(QStringLiteral("en"));
    QCOMPARE(lexicon.GetItem(5), QStringLiteral("Temperature"));
}

// Numbers below 0, equal to count() and above it read as empty, both in English and in German,
// although the German file writes a phrase at count() + 2.
void TestLanguageEngine::phraseListOutsideIsEmpty_data()
{
    QTest::addColumn<int>("item");
    QTest::newRow("-1") << -1;
    QTest::newRow("past the end") << DesignedLexicon::count();
    QTest::newRow("translated but not in the list") << DesignedLexicon::count() + 2;
}

void TestLanguageEngine::phraseListOutsideIsEmpty()
{
    QFETCH(int, item);
    writeLanguage(folder(), QStringLiteral("de.lng"), QStringLiteral("Deutsch"),
        QStringLiteral("de"),
        QStringLiteral("[DesignedLexicon1]\n%1 = Zwei mehr\n").arg(DesignedLexicon::count() + 2));
    LanguageEngine engine;
    engine.loadLanguages(folder().path());
    QCOMPARE(engine.lexicon().GetItem(item), QString());
    engine.Translate(QStringLiteral("de"));
    QCOMPARE(engine.lexicon().GetItem(item), QString());
}

// Loading the folder again returns to English while German was in force, emits languageChanged
// once for that, and brings the English phrases back.
void TestLanguageEngine::reloadGoesBackToEnglish()
{
    writeLanguage(folder(), QStringLiteral("de.lng"), QStringLiteral("Deutsch"),
        QStringLiteral("de"), QStringLiteral("[DesignedLexicon1]\n5 = Temperatur\n"));
    LanguageEngine engine;
    engine.loadLanguages(folder().path());
    engine.Translate(QStringLiteral("de"));
    QSignalSpy changed(&engine, &LanguageEngine::languageChanged);
    engine.loadLanguages(folder().path());
    QCOMPARE(engine.currentPosition(), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(engine.lexicon().GetItem(5), QStringLiteral("Temperature"));
}

QTEST_GUILESS_MAIN(TestLanguageEngine)
#include "tst_languageengine.moc"
