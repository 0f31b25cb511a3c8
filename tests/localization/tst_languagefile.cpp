/*
 * Checks LanguageFile::parse, read, escape and unescape, and the pluralForm helper, on bytes and
 * files built in the tests. parse takes a file's bytes and the folder that a Flag entry is
 * resolved against, and returns no value for anything that is not a language file; a file it
 * accepts still lists in problems each line it could not use. read does the same for a path on
 * disk and records that path. pluralForm picks one of the bar-separated forms for a count under a
 * language code's rule.
 */
#include "LanguageFixture.h"
#include "localization/LanguageFile.h"
#include "localization/PluralForms.h"

#include <QTemporaryDir>
#include <QtTest>

class TestLanguageFile : public QObject {
    Q_OBJECT

private slots:
    void readsHeaderSectionsAndPhrases();
    void rejectsWhatIsNoLanguage_data();
    void rejectsWhatIsNoLanguage();
    void takesTwoLettersOfTheCode_data();
    void takesTwoLettersOfTheCode();
    void unescapesValues_data();
    void unescapesValues();
    void escapeIsTheInverse();
    void flagFromFileOrInline();
    void reportsLinesItDoesNotUnderstand();
    void readsFromDisk();
    void pluralFormForTheCount_data();
    void pluralFormForTheCount();
};

// A file may begin with a byte order mark and with comment lines starting with ; or # before the
// signature, mix CRLF and LF endings, and write key=value with or without blanks. Sections name
// windows, except DesignedLexicon1, whose numeric keys become phrases; the escaped \n written in
// PytForm arrives as a real line break.
void TestLanguageFile::readsHeaderSectionsAndPhrases()
{
    const QByteArray content = "\xEF\xBB\xBF"
                               "; a comment before the signature\n"
                               "LANGUAGE_FILE\r\n"
                               "# another comment\n"
                               "Language = Čeština\n"
                               "ISOCode = cs\n"
                               "\n"
                               "[MainUniTHULForm]\n"
                               "Label1.text = Zařízení:\n"
                               "btnSelectDateCaption.text=Označit podle data\n"
                               "[PytForm]\n"
                               "Label1.text = Mazání záznamů.\\nOpravdu?\n"
                               "[DesignedLexicon1]\n"
                               "5 = Teplota\n"
                               "1 = Open Office Calc  není nainstalován\n";
    const std::optional<LanguageFile> file = LanguageFile::parse(content, QString());
    QVERIFY(file);
    QCOMPARE(file->name, QStringLiteral("Čeština"));
    QCOMPARE(file->isoCode, QStringLiteral("cs"));
    QVERIFY(file->flagSvg.isEmpty());
    QCOMPARE(file->windows.size(), 2);
    QCOMPARE(
        file->windows.value(QStringLiteral("MainUniTHULForm")).value(QStringLiteral("Label1.text")),
        QStringLiteral("Zařízení:"));
    QCOMPARE(file->windows.value(QStringLiteral("MainUniTHULForm"))
                 .value(QStringLiteral("btnSelectDateCaption.text")),
        QStringLiteral("Označit podle data"));
    QCOMPARE(file->windows.value(QStringLiteral("PytForm")).value(QStringLiteral("Label1.text")),
        QStringLiteral("Mazání záznamů.\nOpravdu?"));
    QCOMPARE(file->lexicon.size(), 2);
    QCOMPARE(file->lexicon.value(5), QStringLiteral("Teplota"));
    // Blanks inside a text are kept.
    QCOMPARE(file->lexicon.value(1), QStringLiteral("Open Office Calc  není nainstalován"));
    QVERIFY2(file->problems.isEmpty(), qPrintable(file->problems.join(QLatin1Char('\n'))));
}

// The signature must be the first line that is not a comment, and in capitals; Language must be
// non-blank and ISOCode at least two letters, both before the first section. Bytes that are not
// valid UTF-8, and binary data, are refused too.
void TestLanguageFile::rejectsWhatIsNoLanguage_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no signature") << QByteArray("Language = Polski\nISOCode = pl\n");
    QTest::newRow("signature not first")
        << QByteArray("Language = Polski\nLANGUAGE_FILE\nISOCode = pl\n");
    QTest::newRow("signature in lower case")
        << QByteArray("language_file\nLanguage = Polski\nISOCode = pl\n");
    QTest::newRow("no language") << QByteArray("LANGUAGE_FILE\nISOCode = pl\n");
    QTest::newRow("empty language") << QByteArray("LANGUAGE_FILE\nLanguage =   \nISOCode = pl\n");
    QTest::newRow("no code") << QByteArray("LANGUAGE_FILE\nLanguage = Polski\n");
    QTest::newRow("one-letter code")
        << QByteArray("LANGUAGE_FILE\nLanguage = Polski\nISOCode = p\n");
    QTest::newRow("header inside a section")
        << QByteArray("LANGUAGE_FILE\n[MainUniTHULForm]\nLanguage = Polski\nISOCode = pl\n");
    QTest::newRow("not UTF-8") << QByteArray("LANGUAGE_FILE\nLanguage = Fran\xE7"
                                             "ais\nISOCode = fr\n");
    // The length 11 is given because the data holds zero bytes, which would otherwise end the
    // literal early.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11);
}

void TestLanguageFile::rejectsWhatIsNoLanguage()
{
    QFETCH(QByteArray, content);
    QVERIFY(!LanguageFile::parse(content, QString()));
}

// The code is lower-cased and cut to its first two letters: pl-PL gives pl, en - English gives en,
// and deu gives de.
void TestLanguageFile::takesTwoLettersOfTheCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "pl"
                           << "pl";
    QTest::newRow("upper case") << "PL"
                                << "pl";
    QTest::newRow("with region") << "pl-PL"
                                 << "pl";
    QTest::newRow("with name") << "en - English"
                               << "en";
    QTest::newRow("three letters") << "deu"
                                   << "de";
}

void TestLanguageFile::takesTwoLettersOfTheCode()
{
    QFETCH(QString, code);
    QFETCH(QString, expected);
    const QByteArray content = "LANGUAGE_FILE\nLanguage = X\nISOCode = " + code.toUtf8() + "\n";
    const std::optional<LanguageFile> file = LanguageFile::parse(content, QString());
    QVERIFY(file);
    QCOMPARE(file->isoCode, expected);
}

void TestLanguageFile::unescapesValues_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "Zapisz"
                           << "Zapisz";
    QTest::newRow("line break") << "a\\nb"
                                << "a\nb";
    QTest::newRow("tab") << "a\\tb"
                         << "a\tb";
    QTest::newRow("kept blanks") << "\\sa\\s"
                                 << " a ";
    QTest::newRow("backslash") << "C:\\\\dane"
                               << "C:\\dane";
    QTest::newRow("unknown escape stays") << "50\\% \\q"
                                          << "50\\% \\q";
    QTest::newRow("trailing backslash") << "a\\"
                                        << "a\\";
}

void TestLanguageFile::unescapesValues()
{
    QFETCH(QString, written);
    QFETCH(QString, text);
    QCOMPARE(LanguageFile::unescape(written), text);
}

// escape must produce text that parse reads back unchanged, even with leading or trailing blanks
// that parse trims around the equals sign, and for a value made of a single blank.
void TestLanguageFile::escapeIsTheInverse()
{
    for (const QString& text : { QStringLiteral(" lead"), QStringLiteral("trail "),
             QStringLiteral("a\\b\nc\td"), QStringLiteral("two  blanks"), QStringLiteral(" ") }) {
        const QByteArray content = "LANGUAGE_FILE\nLanguage = X\nISOCode = xx\n[W]\nk = "
            + LanguageFile::escape(text).toUtf8() + "\n";
        const std::optional<LanguageFile> file = LanguageFile::parse(content, QString());
        QVERIFY(file);
        QCOMPARE(file->windows.value(QStringLiteral("W")).value(QStringLiteral("k")), text);
    }
}

// Flag either names an SVG file in the folder passed to parse or holds the SVG markup itself. In
// the loop the folder is dir/sub, never created: missing.svg is not found, ../flag_cs.svg would
// reach the real file one level up and is still refused, and an absolute path is refused; each
// case leaves the flag empty with exactly one problem.
void TestLanguageFile::flagFromFileOrInline()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"/>";
    LanguageFixture::writeRaw(QDir(dir.path()), QStringLiteral("flag_cs.svg"), svg);

    std::optional<LanguageFile> file = LanguageFile::parse(
        "LANGUAGE_FILE\nLanguage = Čeština\nISOCode = cs\nFlag = flag_cs.svg\n", dir.path());
    QVERIFY(file);
    QCOMPARE(file->flagSvg, svg);

    file = LanguageFile::parse(
        "LANGUAGE_FILE\nLanguage = Čeština\nISOCode = cs\nFlag = " + svg + "\n", QString());
    QVERIFY(file);
    QCOMPARE(file->flagSvg, svg);

    // A missing flag, or one outside the file's folder, leaves the language without a flag.
    for (const QByteArray& flag :
        { QByteArray("missing.svg"), QByteArray("../flag_cs.svg"), QByteArray("/etc/passwd") }) {
        file = LanguageFile::parse(
            "LANGUAGE_FILE\nLanguage = Čeština\nISOCode = cs\nFlag = " + flag + "\n",
            QDir(dir.path()).filePath(QStringLiteral("sub")));
        QVERIFY(file);
        QVERIFY(file->flagSvg.isEmpty());
        QCOMPARE(file->problems.size(), 1);
    }
}

// The five problems are the unknown header key Colour, the line without an equals sign, the second
// a.text, the non-numeric phrase key x, and the second phrase 3; for a repeated key the first
// value is kept and the file is still accepted.
void TestLanguageFile::reportsLinesItDoesNotUnderstand()
{
    const std::optional<LanguageFile> file = LanguageFile::parse("LANGUAGE_FILE\n"
                                                                 "Language = X\n"
                                                                 "ISOCode = xx\n"
                                                                 "Colour = red\n"
                                                                 "[W]\n"
                                                                 "no equals sign\n"
                                                                 "a.text = one\n"
                                                                 "a.text = two\n"
                                                                 "[DesignedLexicon1]\n"
                                                                 "x = not a number\n"
                                                                 "3 = Tervix pro\n"
                                                                 "3 = again\n",
        QString());
    QVERIFY(file);
    QCOMPARE(file->problems.size(), 5);
    // The first of two texts for one key stays.
    QCOMPARE(file->windows.value(QStringLiteral("W")).value(QStringLiteral("a.text")),
        QStringLiteral("one"));
    QCOMPARE(file->lexicon.value(3), QStringLiteral("Tervix pro"));
}

// read keeps the path it was given in filePath, and gives no value for a missing path or for a
// directory, even one named like a language file.
void TestLanguageFile::readsFromDisk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir folder(dir.path());
    LanguageFixture::writeLanguage(folder, QStringLiteral("pl.lng"), QStringLiteral("Polski"),
        QStringLiteral("pl"), QStringLiteral("[PytForm]\nBitBtn2.text = Anuluj\n"));
    const std::optional<LanguageFile> file
        = LanguageFile::read(folder.filePath(QStringLiteral("pl.lng")));
    QVERIFY(file);
    QCOMPARE(file->filePath, folder.filePath(QStringLiteral("pl.lng")));
    QCOMPARE(file->windows.value(QStringLiteral("PytForm")).value(QStringLiteral("BitBtn2.text")),
        QStringLiteral("Anuluj"));
    QVERIFY(!LanguageFile::read(folder.filePath(QStringLiteral("none.lng"))));
    // A folder is no file.
    QVERIFY(folder.mkdir(QStringLiteral("dir.lng")));
    QVERIFY(!LanguageFile::read(folder.filePath(QStringLiteral("dir.lng"))));
}

// Each row gives a code, bar-separated forms, a count and the expected form. Polish takes the
// first form only for 1, the second for endings 2 to 4 outside 12 to 14 (22, 1024), otherwise the
// third (112). Russian also takes the first for endings 1 outside 11 (21, 1001), and uk follows
// it. Czech has 1, 2 to 4 and the rest; Spanish and English have 1 and the rest, with English -1
// taking the first; French puts 0 with 1.
void TestLanguageFile::pluralFormForTheCount_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("forms");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("form");
    const QString pl = QStringLiteral("pomiar|pomiary|pomiarów");
    const QString ru = QStringLiteral("измерение|измерения|измерений");
    const QString cs = QStringLiteral("měření 1|měření 2-4|měření 5");
    const QString es = QStringLiteral("medición|mediciones");
    const QString fr = QStringLiteral("mesure|mesures");
    const struct {
        const char* code;
        QString forms;
        qint64 n;
        const char* form;
    } rows[] = {
        { "pl", pl, 0, "pomiarów" },
        { "pl", pl, 1, "pomiar" },
        { "pl", pl, 2, "pomiary" },
        { "pl", pl, 4, "pomiary" },
        { "pl", pl, 5, "pomiarów" },
        { "pl", pl, 11, "pomiarów" },
        { "pl", pl, 12, "pomiarów" },
        { "pl", pl, 14, "pomiarów" },
        { "pl", pl, 21, "pomiarów" },
        { "pl", pl, 22, "pomiary" },
        { "pl", pl, 101, "pomiarów" },
        { "pl", pl, 112, "pomiarów" },
        { "pl", pl, 1024, "pomiary" },
        { "pl-PL", pl, 3, "pomiary" },
        { "ru", ru, 1, "измерение" },
        { "ru", ru, 11, "измерений" },
        { "ru", ru, 21, "измерение" },
        { "ru", ru, 3, "измерения" },
        { "ru", ru, 13, "измерений" },
        { "ru", ru, 23, "измерения" },
        { "ru", ru, 0, "измерений" },
        { "ru", ru, 111, "измерений" },
        { "ru", ru, 1001, "измерение" },
        { "uk", ru, 21, "измерение" },
        { "cs", cs, 1, "měření 1" },
        { "cs", cs, 4, "měření 2-4" },
        { "cs", cs, 22, "měření 5" },
        { "cs", cs, 0, "měření 5" },
        { "es", es, 1, "medición" },
        { "es", es, 0, "mediciones" },
        { "es", es, 21, "mediciones" },
        { "en", es, -1, "medición" },
        { "fr", fr, 0, "mesure" },
        { "fr", fr, 1, "mesure" },
        { "fr", fr, 2, "mesures" },
        // Fewer forms than the language has: the last stands for the rest.
        { "pl", es, 5, "mediciones" },
        { "ru", QStringLiteral("записей"), 1, "записей" },
        // A language with no rule of its own counts as English.
        { "ja", es, 1, "medición" },
        { "", es, 7, "mediciones" },
    };
    // Row names carry code, count and form so a failure names its case; forms are decoded as UTF-8
    // like the source literals, while the codes are plain ASCII.
    for (const auto& row : rows)
        QTest::addRow("%s %lld %s", row.code, row.n, row.form)
            << QString::fromLatin1(row.code) << row.forms << row.n << QString::fromUtf8(row.form);
}

void TestLanguageFile::pluralFormForTheCount()
{
    QFETCH(QString, code);
    QFETCH(QString, forms);
    QFETCH(qint64, n);
    QFETCH(QString, form);
    QCOMPARE(pluralForm(forms, n, code), form);
}

QTEST_GUILESS_MAIN(TestLanguageFile)
#include "tst_languagefile.moc"
