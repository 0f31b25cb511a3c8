/*
 * Tests a per-window translation client against a language engine. The client gathers the
 * translatable texts of a window's named controls as "<objectName>.<property>" keys, each with its
 * design text. On each engine switch it shows the language's text, or the design text again where
 * the language has none. Each test writes .lng files into a fresh temporary folder, loads them
 * into an engine, attaches clients and reads back what the controls show through shownText. The
 * last three tests cover the flag combo, which lists the engine's languages and switches the
 * engine when a row is picked.
 */
#include "LanguageFixture.h"
#include "WindowTexts.h"
#include "dialogs/UEditMyName.h"
#include "dialogs/UnProgres.h"
#include "dialogs/UnPytanie.h"
#include "localization/LanguageEngine.h"
#include "localization/LanguageNumber.h"
#include "localization/ui/LangFlagsCombo.h"
#include "localization/ui/TranslationClient.h"

#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using LanguageFixture::writeLanguage;
using WindowTexts::shownText;

namespace {

// A small window with one control of every kind the client knows.
struct SampleWindow {
    // Top-level widget whose object name, SampleForm, is the section name a language file needs
    // for these controls; every control below is its child.
    QWidget window;
    QLabel* device;
    QLabel* serial;
    QPushButton* start;
    QAction* chart;
    QPushButton* chartButton;
    QGroupBox* scale;
    QLineEdit* edit;
    QComboBox* combo;
    QTabWidget* tabs;
    QTableView* grid;
    // Zero rows and three columns; only the header labels matter, and the expected keys hold
    // columns 1 and 2 of the grid but not column 0.
    QStandardItemModel model { 0, 3 };
    QMenu* menu;
    QDialog* ownedDialog;

    SampleWindow()
    {
        window.setObjectName(QStringLiteral("SampleForm"));
        // The window title is not among the keys and must survive every switch unchanged.
        window.setWindowTitle(QStringLiteral("MERVOWSKI S. A.   v.1.05"));
        window.resize(800, 400);
        device = new QLabel(QStringLiteral("Device:"), &window);
        device->setObjectName(QStringLiteral("Label1"));
        // Right-aligned and sized to its text, so the autosize test can check that a longer
        // translation grows it to the left.
        device->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        device->adjustSize();
        device->move(300, 10);
        // Left-aligned by default, the counterpart that must grow to the right.
        serial = new QLabel(QStringLiteral("SN:"), &window);
        serial->setObjectName(QStringLiteral("Label3"));
        serial->adjustSize();
        serial->move(300, 40);
        // It has a name but only a blank caption, and yields no key.
        auto* blank = new QLabel(QStringLiteral(" "), &window);
        blank->setObjectName(QStringLiteral("LabSN"));
        // A picture label with no text; it yields no key either.
        auto* picture = new QLabel(&window);
        picture->setObjectName(QStringLiteral("imgEN"));
        picture->setPixmap(QPixmap(4, 4));

        start = new QPushButton(QStringLiteral("START"), &window);
        start->setObjectName(QStringLiteral("ButtonConnect"));
        // The tool tip is a key of its own, ButtonConnect.toolTip, beside the caption.
        start->setToolTip(QStringLiteral("Read the logger"));
        // An action is collected under its own name, actChart.text, though it is not a widget.
        chart = new QAction(QStringLiteral("Chart"), &window);
        chart->setObjectName(QStringLiteral("actChart"));
        // A button showing the action's caption, as the main window binds them.
        chartButton = new QPushButton(chart->text(), &window);
        // No key of its own: the test expects it to follow actChart.text after a switch.
        chartButton->setObjectName(QStringLiteral("JvBitBtn1"));

        scale = new QGroupBox(QStringLiteral("Temperature scale"), &window);
        scale->setObjectName(QStringLiteral("RGjednostkaT"));
        // A child of the group box, still found by the window's client as RGjednostkaT_0.text.
        auto* celsius = new QRadioButton(QStringLiteral("°C"), scale);
        celsius->setObjectName(QStringLiteral("RGjednostkaT_0"));

        // The edit's own text gets no key; only its placeholder, Edit1.placeholderText, is
        // translated.
        edit = new QLineEdit(QStringLiteral("the user's own text"), &window);
        edit->setObjectName(QStringLiteral("Edit1"));
        edit->setPlaceholderText(QStringLiteral("Name"));
        combo = new QComboBox(&window);
        combo->setObjectName(QStringLiteral("ComboBox1"));
        // Each item becomes a key by its index, ComboBox1.item0 and ComboBox1.item1.
        combo->addItems({ QStringLiteral("Daily"), QStringLiteral("Weekly") });

        tabs = new QTabWidget(&window);
        tabs->setObjectName(QStringLiteral("PageControl1"));
        // Made without a parent; addTab reparents it, and its tab caption is keyed by the page's
        // name, tsTemp.tabText, not by the tab widget's name.
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("tsTemp"));
        tabs->addTab(page, QStringLiteral("Temperature results"));
        grid = new QTableView(page);
        grid->setObjectName(QStringLiteral("JvDBUGTemp_details"));
        // Column 0's check mark is not in the expected keys; columns 1 and 2 are keyed as
        // JvDBUGTemp_details.column1 and column2.
        model.setHorizontalHeaderLabels({ QStringLiteral("√"), QStringLiteral("Measurement date"),
            QStringLiteral("Temperature") });
        grid->setModel(&model);

        menu = new QMenu(&window);
        menu->setObjectName(QStringLiteral("PopABresult"));
        menu->setTitle(QStringLiteral("Results"));
        // Adding the chart action to the menu still leaves a single actChart.text key.
        menu->addAction(chart);

        // Controls without a name of their own, or marked as not translated, are left alone.
        auto* unnamed = new QPushButton(QStringLiteral("Unnamed"), &window);
        // Has a tool tip but no object name, so neither of its texts is keyed.
        unnamed->setToolTip(QStringLiteral("No name"));
        auto* list = new QComboBox(&window);
        list->setObjectName(QStringLiteral("LangFlagsCombo1"));
        // The untranslated property keeps this combo out of the keys even though it has a name and
        // an item.
        list->setProperty("untranslated", true);
        list->addItem(QStringLiteral("English"));

        // A window owned by this one translates itself.
        ownedDialog = new QDialog(&window);
        ownedDialog->setObjectName(QStringLiteral("PytForm"));
        auto* question = new QLabel(QStringLiteral("Are you sure?"), ownedDialog);
        question->setObjectName(QStringLiteral("Label1"));
    }

    // Polish texts for exactly the set of keys the window's client should find, so
    // findsTheWindowsTexts can compare this set, sorted, with the client's keys.
    QHash<QString, QString> polish() const
    {
        return {
            { QStringLiteral("Label1.text"), QStringLiteral("Urządzenie podłączone:") },
            { QStringLiteral("Label3.text"), QStringLiteral("Nr seryjny:") },
            { QStringLiteral("ButtonConnect.text"), QStringLiteral("START!") },
            { QStringLiteral("ButtonConnect.toolTip"), QStringLiteral("Odczytaj rejestrator") },
            { QStringLiteral("actChart.text"), QStringLiteral("Wykres") },
            { QStringLiteral("RGjednostkaT.title"), QStringLiteral("Skala temperatury") },
            { QStringLiteral("RGjednostkaT_0.text"), QStringLiteral("°C (Celsjusz)") },
            { QStringLiteral("Edit1.placeholderText"), QStringLiteral("Nazwa") },
            { QStringLiteral("ComboBox1.item0"), QStringLiteral("Dziennie") },
            { QStringLiteral("ComboBox1.item1"), QStringLiteral("Tygodniowo") },
            { QStringLiteral("tsTemp.tabText"), QStringLiteral("Wyniki pomiarów temperatury") },
            { QStringLiteral("JvDBUGTemp_details.column1"), QStringLiteral("Data pomiaru") },
            { QStringLiteral("JvDBUGTemp_details.column2"), QStringLiteral("Temperatura") },
            { QStringLiteral("PopABresult.title"), QStringLiteral("Wyniki") },
        };
    }
};

// Builds one section of a language file: a [window] header line, then one "key = value" line per
// text, with the value passed through LanguageFile::escape; lines follow QHash order, which is
// unspecified.
QString section(const QString& window, const QHash<QString, QString>& texts)
{
    QString body = QStringLiteral("[%1]\n").arg(window);
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        body += it.key() + QStringLiteral(" = ") + LanguageFile::escape(it.value())
            + QLatin1Char('\n');
    return body;
}

// Every key of a window translated as "<code>:<key>", so a test sees which text went where.
QString markedSection(const TranslationClient& client, const QString& code)
{
    QHash<QString, QString> texts;
    for (const QString& key : client.keys())
        texts.insert(key, code + QLatin1Char(':') + key);
    return section(client.windowName(), texts);
}

} // namespace

class TestTranslationClient : public QObject {
    Q_OBJECT

private slots:
    void init();
    void findsTheWindowsTexts();
    void switchesAndSwitchesBack();
    void missingTranslationStaysEnglish();
    void autoSizedLabelKeepsItsAnchor();
    void textSlots();
    void clientMadeAfterTheSwitchStartsTranslated();
    void survivesControlsThatAreGone();
    void gridGivenAnotherModel();
    void realDialogsSwitchAndSwitchBack();
    void flagsComboListsTheLanguages();
    void flagsComboPickSwitchesBeforeOtherHandlers();
    void flagsComboShowsCurrentAfterUnknownRequest();

private:
    // Recreated by init before every test, so each test writes its .lng files into an empty folder
    // that goes away with it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QDir folder() const { return QDir(m_dir->path()); }
};

void TestTranslationClient::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestTranslationClient::findsTheWindowsTexts()
{
    SampleWindow sample;
    LanguageEngine engine;
    TranslationClient client(&sample.window, engine);
    // The window name is the window's object name.
    QCOMPARE(client.windowName(), QStringLiteral("SampleForm"));
    QStringList expected = sample.polish().keys();
    expected.sort();
    // keys() comes back sorted, so the expected list is sorted too.
    QCOMPARE(client.keys(), expected);
    // designText keeps the text each control or action had when the client was made.
    QCOMPARE(client.designText(QStringLiteral("actChart.text")), QStringLiteral("Chart"));
    QCOMPARE(client.designText(QStringLiteral("JvDBUGTemp_details.column1")),
        QStringLiteral("Measurement date"));
    // of() finds the client attached to a window; the owned dialog, with no client of its own,
    // gives nullptr.
    QCOMPARE(TranslationClient::of(&sample.window), &client);
    QCOMPARE(TranslationClient::of(sample.ownedDialog), nullptr);
}

void TestTranslationClient::switchesAndSwitchesBack()
{
    SampleWindow sample;
    // The Polish file also has a PytForm section, yet the owned dialog must stay English because
    // no client is attached to it.
    writeLanguage(folder(), QStringLiteral("pl.lng"), QStringLiteral("Polski"),
        QStringLiteral("pl"),
        section(QStringLiteral("SampleForm"), sample.polish())
            + section(QStringLiteral("PytForm"),
                { { QStringLiteral("Label1.text"), QStringLiteral("Czy na pewno?") } }));
    LanguageEngine engine;
    engine.loadLanguages(folder().path());
    // Made with new and not deleted here; of() confirms it is the window's client.
    auto* client = new TranslationClient(&sample.window, engine);
    QCOMPARE(TranslationClient::of(&sample.window), client);
    QHash<QString, QString> english;
    // Captures the English shown for each key before any switch, to compare with after switching
    // back.
    for (const QString& key : client->keys())
        english.insert(key, shownText(&sample.window, key));
    QCOMPARE(english.value(QStringLiteral("Label1.text")), QStringLiteral("Device:"));

    // Applies the Polish texts at once to the window of the attached client.
    engine.Translate(QStringLiteral("pl"));
    const QHash<QString, QString> polish = sample.polish();
    for (auto it = polish.cbegin(); it != polish.cend(); ++it)
        QCOMPARE(shownText(&sample.window, it.key()), it.value());
    // The button showing the action follows it.
    QCOMPARE(sample.chartButton->text(), QStringLiteral("Wykres"));
    // The user's text, the title, the owned dialog and the unmarked controls stay.
    QCOMPARE(sample.edit->text(), QStringLiteral("the user's own text"));
    QCOMPARE(sample.window.windowTitle(), QStringLiteral("MERVOWSKI S. A.   v.1.05"));
    QCOMPARE(sample.ownedDialog->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
        QStringLiteral("Are you sure?"));
    QCOMPARE(sample.window.findChild<QComboBox*>(QStringLiteral("LangFlagsCombo1"))->itemText(0),
        QStringLiteral("English"));

    // Switching to English restores each text captured above, the action-bound button included.
    engine.Translate(QStringLiteral("en"));
    for (auto it = english.cbegin(); it != english.cend(); ++it)
        QCOMPARE(shownText(&sample.window, it.key()), it.value());
    QCOMPARE(sample.chartButton->text(), QStringLiteral("Chart"));
}

void TestTranslationClient::missingTranslationStaysEnglish()
{
    SampleWindow sample;
    writeLanguage(folder(), QStringLiteral("cs.lng"), QStringLiteral("Čeština"),
        QStringLiteral("cs"),
        section(QStringLiteral("SampleForm"),
            { { QStringLiteral("ButtonConnect.text"), QStringLiteral("SPUSTIT") } }));
    writeLanguage(folder(), QStringLiteral("pl.lng"), QStringLiteral("Polski"),
        QStringLiteral("pl"), section(QStringLiteral("SampleForm"), sample.polish()));
    LanguageEngine engine;
    engine.loadLanguages(folder().path());
    // Not kept in a variable; the switches below still reach the window through it.
    new TranslationClient(&sample.window, engine);
    // From Polish to Czech: what Czech lacks goes back to English, not stays Polish.
    engine.Translate(QStringLiteral("pl"));
    // Czech has only ButtonConnect.text, so every other key must fall back to its design text
    // rather than keep the Polish text in force before.
    engine.Translate(QStringLiteral("cs"));
    QCOMPARE(sample.start->text(), QStringLiteral("SPUSTIT"));
    QCOMPARE(sample.start->toolTip(), QStringLiteral("Read the logger"));
    QCOMPARE(sample.scale->title(), QStringLiteral("Temperature scale"));
    QCOMPARE(sample.chart->text(), QStringLiteral("Chart"));
    QCOMPARE(languageNumberForIsoCode(engine.currentIsoCode()), 0);
}

void TestTranslationClient::autoSizedLabelKeepsItsAnchor()
{
    SampleWindow sample;
    // Edges recorded before any switch: the right edge of the right-aligned label and the left
    // edge of the other.
    const int rightEdge = sample.device->geometry().right();
    const int leftEdge = sample.serial->geometry().left();
    writeLanguage(folder(), QStringLiteral("pl.lng"), QStringLiteral("Polski"),
        QStringLiteral("pl"), section(QStringLiteral("SampleForm"), sample.polish()));
    LanguageEngine engine;
    engine.loadLanguages(folder().path());
    new TranslationClient(&sample.window, engine);
    engine.Translate(QStringLiteral("pl"));
    // Sized to the longer text, the right-aligned label grows to the left, the other to the right.
    QCOMPARE(sample.device->size(), sample.device->sizeHint());
    QCOMPARE(sample.device->geometry().right(), rightEdge);
    QCOMPARE(sample.serial->size(), sample.serial->sizeHint());
    QCOMPARE(sample.serial->geometry().left(), leftEdge);
    // Back in English, the shorter text shrinks the right-aligned label, again keeping its right
    // edge.
    engine.Translate(QStringLiteral("en"));
    QCOMPARE(sample.device->geometry().right(), rightEdge);
    QCOMPARE(sample.device->size(), sample.device->sizeHint());
}

void TestTranslationClient::textSlots()
{
    SampleWindow sample;
    // The German file has a text only for the slot's key; SampleForm's controls get none.
    writeLanguage(folder(), QStringLiteral("de.lng"), QStringLiteral("Deutsch"),
        QStringLiteral("de"),
        section(QStringLiteral("SampleForm"),
            { { QStringLiteral("SavePictureDialog1.filter"),
                QStringLiteral("JPEG-Bild (*.jpg)") } }));
    LanguageEngine engine;
    engine.loadLanguages(folder().path());
    TranslationClient client(&sample.window, engine);
    QString filter = QStringLiteral("JPEG Image File (*.jpg)");
    // A text slot is a key without a control: a design text plus a setter the client calls with
    // the text to show.
    client.addTextSlot(QStringLiteral("SavePictureDialog1.filter"), filter,
        [&filter](const QString& t) { filter = t; });
    QVERIFY(client.keys().contains(QStringLiteral("SavePictureDialog1.filter")));
    QCOMPARE(client.designText(QStringLiteral("SavePictureDialog1.filter")),
        QStringLiteral("JPEG Image File (*.jpg)"));

    // The switch calls the setter with the German text.
    engine.Translate(QStringLiteral("de"));
    QCOMPARE(filter, QStringLiteral("JPEG-Bild (*.jpg)"));
    // A slot added while German is in force gets German (or English where German has none) at once.
    QString title;
    client.addTextSlot(QStringLiteral("Chart1.title"), QStringLiteral("Temperature"),
        [&title](const QString& t) { title = t; });
    // Chart1.title has no German text, so the setter already got the design text during
    // addTextSlot.
    QCOMPARE(title, QStringLiteral("Temperature"));
    engine.Translate(QStringLiteral("en"));
    // Back in English, the setter gets the design text again.
    QCOMPARE(filter, QStringLiteral("JPEG Image File (*.jpg)"));
}

void TestTranslationClient::clientMadeAfterTheSwitchStartsTranslated()
{
    SampleWindow sample;
    writeLanguage(folder(), QStringLiteral("pl.lng"), QStringLiteral("Polski"),
        QStringLiteral("pl"), section(QStringLiteral("SampleForm"), sample.polish()));
    LanguageEngine engine;
    engine.loadLanguages(folder().path());
    // The engine is switched before the client exists.
    engine.Translate(QStringLiteral("pl"));
    // Construction applies the language in force, so the button shows START! at once.
    auto* client = new TranslationClient(&sample.window, engine);
    QCOMPARE(sample.start->text(), QStringLiteral("START!"));
    // The design texts taken were the English ones the window was built with.
    QCOMPARE(client->designText(QStringLiteral("ButtonConnect.text")), QStringLiteral("START"));
    engine.Translate(QStringLiteral("en"));
    QCOMPARE(sample.start->text(), QStringLiteral("START"));
}

void TestTranslationClient::survivesControlsThatAreGone()
{
    // A Polish file with no sections, enough for the engine to switch to it.
    writeLanguage(
        folder(), QStringLiteral("pl.lng"), QStringLiteral("Polski"), QStringLiteral("pl"));
    LanguageEngine engine;
    engine.loadLanguages(folder().path());
    {
        SampleWindow sample;
        new TranslationClient(&sample.window, engine);
        // Deletes controls the client collected; the switches below run with those controls gone.
        delete sample.start;
        delete sample.menu;
        delete sample.tabs;
        engine.Translate(QStringLiteral("pl"));
        engine.Translate(QStringLiteral("en"));
        // A surviving control still gets its English text back.
        QCOMPARE(sample.scale->title(), QStringLiteral("Temperature scale"));
    }
    // The window and its client are gone; the engine switches on.
    engine.Translate(QStringLiteral("pl"));
    // Position 1 is the Polish file, the only one loaded beside English at position 0.
    QCOMPARE(engine.currentPosition(), 1);

    // And an engine that goes first leaves a client that does nothing.
    SampleWindow sample;
    // Held in a unique_ptr so it can be destroyed while the client still exists.
    auto engine2 = std::make_unique<LanguageEngine>();
    TranslationClient client(&sample.window, *engine2);
    engine2.reset();
    // With its engine gone, applying the current language leaves the design texts as they are.
    client.applyCurrentLanguage();
    QCOMPARE(sample.start->text(), QStringLiteral("START"));
}

void TestTranslationClient::gridGivenAnotherModel()
{
    SampleWindow sample;
    writeLanguage(folder(), QStringLiteral("pl.lng"), QStringLiteral("Polski"),
        QStringLiteral("pl"), section(QStringLiteral("SampleForm"), sample.polish()));
    LanguageEngine engine;
    engine.loadLanguages(folder().path());
    new TranslationClient(&sample.window, engine);
    QStandardItemModel other(0, 2);
    other.setHorizontalHeaderLabels({ QStringLiteral("√"), QStringLiteral("Measurement date") });
    // Swapped after the client was made: the header texts must go to whichever model the grid
    // holds at the time of the switch.
    sample.grid->setModel(&other);
    engine.Translate(QStringLiteral("pl"));
    QCOMPARE(other.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Data pomiaru"));
    // Column 2 is not in this model: nothing to do, nothing breaks.
    QCOMPARE(other.columnCount(), 2);
    // Gives the grid its own model back before other, declared later, is destroyed first.
    sample.grid->setModel(&sample.model);
}

void TestTranslationClient::realDialogsSwitchAndSwitchBack()
{
    QWidget mainWindow;
    mainWindow.setObjectName(QStringLiteral("MainUniTHULForm"));
    // The program's own dialogs, all owned by one main window.
    TPytForm pyt(&mainWindow);
    TFormEditName editName(&mainWindow);
    TProgresForm progres(&mainWindow);
    LanguageEngine engine;
    QList<QWidget*> windows { &pyt, &editName, &progres };
    QList<TranslationClient*> clients;
    for (QWidget* w : windows)
        clients << new TranslationClient(w, engine);

    // The exact sorted key lists of each dialog: what its client finds to translate.
    QCOMPARE(clients.at(0)->keys(),
        (QStringList { "BitBtn1.text", "BitBtn2.text", "Label1.text", "Label2.text" }));
    QCOMPARE(
        clients.at(1)->keys(), (QStringList { "BitBtn1.text", "BitBtn2.text", "Label1.text" }));
    QCOMPARE(clients.at(2)->keys(),
        (QStringList { "LabBusy.text", "LabError.text", "LabImport.text", "LabNoaccess.text",
            "LabNodevice.text", "LabSearch.text" }));
    // Design texts may hold a line break.
    QCOMPARE(clients.at(0)->designText(QStringLiteral("Label2.text")),
        QStringLiteral("Deleting an object and its records.\nAre you sure?"));

    QString body;
    for (TranslationClient* c : clients)
        body += markedSection(*c, QStringLiteral("xx"));
    writeLanguage(
        folder(), QStringLiteral("xx.lng"), QStringLiteral("Test"), QStringLiteral("xx"), body);
    engine.loadLanguages(folder().path());
    engine.Translate(QStringLiteral("xx"));
    for (int i = 0; i < windows.size(); ++i) {
        for (const QString& key : clients.at(i)->keys())
            QCOMPARE(shownText(windows.at(i), key), QStringLiteral("xx:") + key);
    }
    engine.Translate(QStringLiteral("en"));
    for (int i = 0; i < windows.size(); ++i) {
        for (const QString& key : clients.at(i)->keys())
            QCOMPARE(shownText(windows.at(i), key), clients.at(i)->designText(key));
    }
    // The question still shows after a switch: the dialog chooses its label on showing.
    pyt.NumerKomunikatu = 2;
    pyt.FormShow();
    QVERIFY(!pyt.Label2->isHidden());
}

void TestTranslationClient::flagsComboListsTheLanguages()
{
    // A plain 16 by 16 picture filled with one colour, which the Polish icon must show at its
    // centre.
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                           "<rect width=\"16\" height=\"16\" fill=\"#dc143c\"/></svg>";
    LanguageFixture::writeRaw(folder(), QStringLiteral("flag_pl.svg"), svg);
    writeLanguage(folder(), QStringLiteral("pl.lng"), QStringLiteral("Polski"),
        QStringLiteral("pl"), QStringLiteral("Flag = flag_pl.svg\n"));
    writeLanguage(
        folder(), QStringLiteral("cs.lng"), QStringLiteral("Čeština"), QStringLiteral("cs"));
    LanguageEngine engine;
    TLangFlagsCombo combo(engine);
    // The combo names itself LangFlagsCombo1, the name SampleWindow gives its untranslated combo.
    QCOMPARE(combo.objectName(), QStringLiteral("LangFlagsCombo1"));
    QVERIFY(!combo.isEditable());
    // Before any file is loaded, it lists English alone.
    QCOMPARE(combo.count(), 1);
    engine.loadLanguages(folder().path());
    // Loading the folder refills the combo: English first, then both loaded languages.
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.itemText(0), QStringLiteral("English"));
    QCOMPARE(combo.itemText(1), QStringLiteral("Čeština"));
    QCOMPARE(combo.itemText(2), QStringLiteral("Polski"));
    // Each row's data is the language's ISO code.
    QCOMPARE(combo.itemData(2).toString(), QStringLiteral("pl"));
    // English, still current, stays selected.
    QCOMPARE(combo.currentIndex(), 0);
    // The flags are drawn: English and Polish from their pictures; Czech has none.
    const QImage english = combo.itemIcon(0).pixmap(16, 16).toImage();
    const QImage polish = combo.itemIcon(2).pixmap(16, 16).toImage();
    QCOMPARE(polish.pixelColor(8, 8), QColor(0xdc, 0x14, 0x3c));
    // English's flag is drawn although no file for it is in this folder.
    QVERIFY(english.pixelColor(1, 8).alpha() == 255);
    // Czech, with no Flag line, gets a fully transparent icon.
    QCOMPARE(combo.itemIcon(1).pixmap(16, 16).toImage().pixelColor(8, 8).alpha(), 0);
}

void TestTranslationClient::flagsComboPickSwitchesBeforeOtherHandlers()
{
    writeLanguage(
        folder(), QStringLiteral("de.lng"), QStringLiteral("Deutsch"), QStringLiteral("de"));
    writeLanguage(
        folder(), QStringLiteral("pl.lng"), QStringLiteral("Polski"), QStringLiteral("pl"));
    LanguageEngine engine;
    engine.loadLanguages(folder().path());
    QWidget window;
    // Parented to the window, so it can take focus once the window is shown.
    auto* combo = new TLangFlagsCombo(engine, &window);
    QStringList seen;
    // Records the engine's current code and the picked row's code each time a row is activated.
    connect(combo, &QComboBox::activated, &window, [&] {
        seen << engine.currentIsoCode() + QLatin1Char('/') + combo->currentData().toString();
    });
    window.show();
    combo->setFocus();
    // Each Down key activates the next row: German, then Polish.
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);
    // In both records the two codes match, so the engine had already switched when this handler
    // ran.
    QCOMPARE(seen, (QStringList { "de/de", "pl/pl" }));
    QCOMPARE(engine.currentPosition(), 2);
    // Row 2 is Polish, whose number from languageNumberForIsoCode is 1: combo positions and
    // language numbers differ.
    QCOMPARE(languageNumberForIsoCode(combo->currentData().toString()), 1);
    // Home activates the first row, English.
    QTest::keyClick(combo, Qt::Key_Home);
    QCOMPARE(engine.currentIsoCode(), QStringLiteral("en"));
}

void TestTranslationClient::flagsComboShowsCurrentAfterUnknownRequest()
{
    writeLanguage(
        folder(), QStringLiteral("pl.lng"), QStringLiteral("Polski"), QStringLiteral("pl"));
    LanguageEngine engine;
    engine.loadLanguages(folder().path());
    TLangFlagsCombo combo(engine);
    // Switching through the engine moves the combo to the Polish row.
    engine.Translate(QStringLiteral("pl"));
    QCOMPARE(combo.currentIndex(), 1);
    // A stored position that no longer exists: nothing selected, nothing switched, Polish shown
    // again.
    combo.setCurrentIndex(-1);
    engine.Translate(engine.GetISOCode(combo.currentIndex()));
    QCOMPARE(combo.currentIndex(), 1);
    engine.Translate(QStringLiteral("en"));
    // Switching to English moves the combo to row 0.
    QCOMPARE(combo.currentIndex(), 0);
}

QTEST_MAIN(TestTranslationClient)
#include "tst_translationclient.moc"
